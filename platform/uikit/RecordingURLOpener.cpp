/*
 * Installs two callbacks into the shared UIApplication on construction and clears them on
 * destruction. The open callback records every URL in requestedURLs and, when handles() accepts
 * it, also in openedURLs. The can-open callback asks handles() alone.
 */
#include "platform/uikit/RecordingURLOpener.h"

#include <strings.h>

#include "platform/uikit/UIApplication.h"

namespace velmo::platform {

RecordingURLOpener::RecordingURLOpener(std::vector<std::string> installedSchemes)
    : installed(std::move(installedSchemes)) {
    UIApplication::shared().setURLOpener(
        [this](const std::string& url) {
            requestedURLs.push_back(url);
            if (!handles(url))
                return false;
            openedURLs.push_back(url);
            return true;
        },
        [this](const std::string& url) { return handles(url); });
}

RecordingURLOpener::~RecordingURLOpener() {
    UIApplication::shared().setURLOpener(nullptr);
}

void RecordingURLOpener::clear() {
    openedURLs.clear();
    requestedURLs.clear();
}

bool RecordingURLOpener::handles(const std::string& url) const {
    // The scheme is the text before the first colon, and a URL with no colon is never handled.
    size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    for (const std::string& scheme : installed)
        if (scheme.size() == colon && strncasecmp(scheme.c_str(), url.c_str(), colon) == 0)
            return true;
    return false;
}

}  // namespace velmo::platform
