#pragma once
// Which URLs the runtime takes code from. Everything downloaded as code (the entry page, its
// scripts, scripts inserted later, zip packages and subpackages) runs with every native binding,
// so it comes over TLS; plain http is allowed to a server on this machine only (development and
// tests). The shell, the launch, the page's script loads and the file system's package
// downloads all ask this one function.

#include <string>

namespace velmo {

// True for an https URL with a host, or an http URL whose host is "localhost", "[::1]" or an
// IPv4 address in 127.0.0.0/8, with at most a numeric port. A URL whose host part holds user
// information or a backslash is refused: which host it names depends on the parser reading it.
bool isTrustedEntryUrl(const std::string& text);

}  // namespace velmo
