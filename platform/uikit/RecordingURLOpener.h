#pragma once
// A URL opener for tests, installed into UIApplication in place of xdg-open: it starts nothing,
// records every URL it is handed, and plays a device on which the applications for the given
// schemes are installed (canOpenURL and openURL answer yes for those schemes, compared without
// regard to case, and no for others). Removing it restores xdg-open. Main thread only.

#include <string>
#include <vector>

namespace velmo::platform {

class RecordingURLOpener {
public:
    explicit RecordingURLOpener(std::vector<std::string> installedSchemes = {"http", "https"});
    ~RecordingURLOpener();
    RecordingURLOpener(const RecordingURLOpener&) = delete;
    RecordingURLOpener& operator=(const RecordingURLOpener&) = delete;

    void setInstalledSchemes(std::vector<std::string> schemes) { installed = std::move(schemes); }
    // The URLs handed over, in order (refused ones are not).
    const std::vector<std::string>& opened() const { return openedURLs; }
    // Every URL openURL was asked for, handed over or not.
    const std::vector<std::string>& requested() const { return requestedURLs; }
    void clear();

private:
    bool handles(const std::string& url) const;

    std::vector<std::string> installed;
    std::vector<std::string> openedURLs;
    std::vector<std::string> requestedURLs;
};

}  // namespace velmo::platform
