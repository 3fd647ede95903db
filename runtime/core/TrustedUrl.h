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

// The files downloads were delivered in, by whether their URL was trusted: a zip package that a
// script downloads with a plain resource request and then opens (the page's nativeLoadArchive)
// is code too, and only the network manager knew where it came from. The manager records each
// file it delivers; opening a package refuses one delivered from an untrusted URL. Any thread.
void recordDownloadOrigin(const std::string& path, bool trusted);
bool isUntrustedDownload(const std::string& path);

}  // namespace velmo
