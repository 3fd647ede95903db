#pragma once
// Which URLs that arrive from outside (server replies, pages in the web view) the application may
// load or hand to another application. Such URLs used to be opened after a syntax check only, so
// a reply could send the user to a "file:" path or any application's scheme. Loads are http(s)
// only; opening allows http(s) and the schemes configured as companions (the game box app's);
// everything else is refused with a log line naming the URL's scheme. Main thread.

#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform {

class UrlPolicy {
public:
    static UrlPolicy& shared();

    // The scheme of a URL, lower-cased, without the ':'; empty when the URL has none
    // (a scheme is a letter followed by letters, digits, '+', '-' or '.').
    static std::string schemeOf(std::string_view url);
    // An http(s) URL with a host: the only URLs loaded.
    static bool mayLoad(std::string_view url);
    // The URL as a log line names it: without its query and fragment, where pages and replies
    // carry signs and tokens (the user centre's task page carries the player's name and sign).
    static std::string shownInLog(std::string_view url);

    // Schemes opened besides http(s) (compared without case); replaces the earlier list.
    void setCompanionSchemes(std::vector<std::string> schemes);
    bool mayOpen(std::string_view url) const;
    // Hands the URL to UIApplication::openURL when it may be opened; otherwise logs and refuses.
    bool open(const std::string& url) const;

    // No companion schemes.
    void reset() { companions.clear(); }

private:
    std::vector<std::string> companions;
};

}  // namespace velmo::platform
