#include "app/host/StartVerdict.h"

#include <cstdio>
#include <string>

#include "platform/net/NetworkReachability.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/TrustedUrl.h"
#include "runtime/core/Url.h"
#include "runtime/net/HttpRequest_oc_impl.h"
#include "runtime/net/RequestText.h"

namespace velmo::host {

namespace {

// The file of the game folder that answers `url` (its path below the entry page's folder), or ""
// when no game folder answers the entry or the URL lies elsewhere.
std::string folderFileFor(const HostOptions& options, const std::string& url) {
    if (options.entryPageFolder.empty())
        return std::string();
    std::string base = options.entryUrl.substr(0, options.entryUrl.rfind('/') + 1);
    if (base.empty() || url.rfind(base, 0) != 0)
        return std::string();
    std::string name = url.substr(base.size());
    name = name.substr(0, name.find_first_of("?#"));
    return name.empty() ? std::string() : options.entryPageFolder + "/" + name;
}

// The game folder lacks the file that answers `url`: the file's path, else "".
std::string missingFolderFile(const HostOptions& options, const std::string& url) {
    std::string file = folderFileFor(options, url);
    return !file.empty() && !isRegularFile(file) ? file : std::string();
}

bool networkReachable() {
    uint32_t flags = 0;
    return platform::NetworkReachability::internet().getFlags(flags) && (flags & platform::kReachabilityReachable);
}

// The entry page did not load: its line, or "" when it did (or none was asked for).
std::string entryPageFailure(const HostOptions& options, const HostSession& session) {
    if (!options.entryUrl.empty() && !Url(options.entryUrl).scheme())
        return options.entryUrl + " is no absolute URL: give its whole address, such as https://host/index.html";
    if (!options.entryUrl.empty() && !isTrustedEntryUrl(options.entryUrl))
        return options.entryUrl + " was refused (https, or http from this machine only)";
    std::string result;
    if (!session.entryPageFailed(result))
        return std::string();
    if (std::string file = missingFolderFile(options, options.entryUrl); !file.empty())
        return "the game folder has no " + file + ": put the page there, or name one it has in \"entryPage\"";
    std::string url;
    std::string why = downloadFailureText(result, url);
    return (url.empty() ? options.entryUrl : url) + ": " + why;
}

}  // namespace

int judgeStart(const HostOptions& options, const HostSession& session, RunEnd end) {
    if (std::string failure = entryPageFailure(options, session); !failure.empty()) {
        fprintf(stderr, "velmo: the entry page did not load: %s\n", failure.c_str());
        return 1;
    }
    if (!session.gameStarted() && !networkReachable()) {
        // The shell waits for a network before it launches the game: nothing ran.
        fprintf(stderr, "velmo: the game did not start: no network was reachable (no default route, IPv4 or IPv6)\n");
        return 1;
    }
    // Test files judge their own pages, and a game that ran has started, whatever failed on the
    // way.
    if (!options.jsTests.empty() || session.gameRan())
        return 0;
    const char* ended = end == RunEnd::FramesRanOut ? "the frames ran out" : "the window closed";
    std::string what, url;
    if (session.startFailure(what, url)) {
        if (std::string file = missingFolderFile(options, url); !file.empty())
            what = "the game folder has no " + file + ", which the page loads as " + url;
        fprintf(stderr, "velmo: the game did not start: %s\n", what.c_str());
        return 1;
    }
    if (int64_t downloads = HttpRequest_oc_impl::running(); downloads > 0)
        fprintf(stderr, "velmo: the game had not started when %s: it was still downloading (%lld transfer%s)\n",
                ended, static_cast<long long>(downloads), downloads == 1 ? "" : "s");
    else
        fprintf(stderr, "velmo: the game had not started when %s: it had drawn nothing yet\n", ended);
    return 0;
}

}  // namespace velmo::host
