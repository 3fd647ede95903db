#pragma once
// libcurl, loaded by the URL session's worker rather than with the program: it brings some twenty
// libraries of its own (TLS, Kerberos, LDAP, SSH, IDN...), which the dynamic loader would map
// and relocate before main runs, on every start, on the main thread. The worker loads them as it
// starts, beside the rest of the start, so a game's first request does not wait for them either.
//
// The functions are libcurl's own, taken by name, so a call reads as libcurl's does:
// `libcurl()->curl_easy_init()`. (The headers' type-checking macros for the option setters
// are off: they would rewrite those calls.)

#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include "platform/foundation/LoadedLibraries.h"

// Every libcurl function the program calls.
#define VELMO_CURL_FUNCTIONS(X)    \
    X(curl_easy_cleanup)           \
    X(curl_easy_getinfo)           \
    X(curl_easy_init)              \
    X(curl_easy_reset)             \
    X(curl_easy_setopt)            \
    X(curl_easy_strerror)          \
    X(curl_global_init)            \
    X(curl_mime_addpart)           \
    X(curl_mime_data)              \
    X(curl_mime_filedata)          \
    X(curl_mime_filename)          \
    X(curl_mime_free)              \
    X(curl_mime_init)              \
    X(curl_mime_name)              \
    X(curl_mime_type)              \
    X(curl_multi_add_handle)       \
    X(curl_multi_cleanup)          \
    X(curl_multi_info_read)        \
    X(curl_multi_init)             \
    X(curl_multi_perform)          \
    X(curl_multi_poll)             \
    X(curl_multi_remove_handle)    \
    X(curl_multi_strerror)         \
    X(curl_multi_timeout)          \
    X(curl_share_init)             \
    X(curl_share_setopt)           \
    X(curl_slist_append)           \
    X(curl_slist_free_all)

namespace velmo::platform {

struct CurlLibrary {
    VELMO_CURL_FUNCTIONS(VELMO_FUNCTION_POINTER)
};

// libcurl's functions, the library loaded and globally initialised by the first call (from any
// thread; later calls wait for it and share the result). Null, with the reason logged once, when
// the library or a function is missing: the caller then fails its request.
const CurlLibrary* libcurl();

}  // namespace velmo::platform
