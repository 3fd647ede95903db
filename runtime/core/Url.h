#pragma once
// The runtime's URL value: parse, resolve against a base, print. The resource locator and the
// storage code use it to turn page-relative references into the absolute URLs they look up and
// cache by.
//
// A Url keeps its own copy of the text and cuts it in place into scheme, host, path, query and
// fragment (NUL bytes replace the separators). It is valid when it has a scheme. Parsing
// lower-cases the scheme and the host (after any user information), and resolves "." and ".."
// path segments. Printing gives scheme "://" host "/" path "?" query, always with the "//" and
// the "/" after the host, and never the fragment, so the printed form is what the runtime uses
// as a resource's identity.
//
// This is not the WHATWG URL parser: there is no percent-decoding, no IDNA, no port handling,
// and schemes that this value cannot print back (data, blob, about, javascript, mailto) do not
// parse as schemes at all; callers recognise those before resolving.

#include <cstdint>
#include <string>

namespace velmo {

class Url {
public:
    Url() = default;
    explicit Url(const std::string& text);
    // The reference resolved against the base.
    Url(const std::string& base, const std::string& reference);

    // Replaces the text (up to its first NUL, if any) and parses it.
    void assign(const std::string& text);

    bool isValid() const { return schemeAt >= 0; }
    // The parts, or null when absent. The host holds user information and port too.
    const char* scheme() const { return part(schemeAt); }
    const char* host() const { return part(hostAt); }
    const char* path() const { return part(pathAt); }  // without its leading "/"
    const char* query() const { return part(queryAt); }
    const char* fragment() const { return part(fragmentAt); }

    void clearPath() { pathAt = -1; }
    void clearQuery() { queryAt = -1; }
    void clearFragment() { fragmentAt = -1; }
    // Cuts the path after its last "/"; a path without "/" becomes absent.
    void removeLastPathSegment();

    std::string toString() const;

private:
    const char* part(int32_t at) const { return at < 0 ? nullptr : text.c_str() + at; }
    void parse();
    void resolvePath(size_t begin, size_t end);
    void resolve(const std::string& base, const std::string& reference);

    std::string text;
    // Offsets of the parts in text (-1: absent); offsets stay right when the value is copied.
    int32_t schemeAt = -1;
    int32_t hostAt = -1;
    int32_t pathAt = -1;
    int32_t queryAt = -1;
    int32_t fragmentAt = -1;
};

}  // namespace velmo
