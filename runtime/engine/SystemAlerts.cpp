/*
 * Keeps one process-wide queue whose front message is the one shown. showAlertMessage starts
 * presenting only when the queue was empty; presentFirst then either hands the front to the host's
 * presenter and stops until onAlertDismissed pops it, or shows it in a platform box that is
 * answered before returning, or logs it, popping those last two at once and moving on.
 */
#include "runtime/engine/SystemAlerts.h"

#include <deque>

#include "platform/foundation/Localization.h"
#include "platform/uikit/UIAlertView.h"
#include "runtime/core/Logger.h"

namespace velmo {

namespace {

struct AlertQueue {
    std::deque<std::string> messages;
    AlertPresenter* presenter = nullptr;
    bool onScreen = false;
};

// Allocated once and never freed, so the queue stays usable during static destruction at exit.
AlertQueue& queue() {
    static AlertQueue* q = new AlertQueue;
    return *q;
}

// Shows the first queued message; without a presenter it is logged and leaves the queue at once.
void presentFirst() {
    AlertQueue& q = queue();
    // The loop continues only past messages that are finished before the next check, so with no
    // presenter the queue always ends empty.
    while (!q.messages.empty()) {
        if (q.presenter) {
            q.onScreen = true;
            q.presenter->present(q.messages.front(), localizedSystemString("Cancel"));
            return;
        }
        if (platform::UIAlertView::canShow()) {
            // The platform's box is answered before show returns: no title, as the page's.
            q.onScreen = true;
            platform::UIAlertView::show("", q.messages.front(), localizedSystemString("Cancel"));
            q.onScreen = false;
        } else {
            Logger::log(LOG_WARNING, "alert: %s", q.messages.front().c_str());
        }
        q.messages.pop_front();
    }
}

}  // namespace

void setAlertPresenter(AlertPresenter* presenter) {
    queue().presenter = presenter;
}

void showAlertMessage(const std::string& message) {
    AlertQueue& q = queue();
    q.messages.push_back(message);
    // A message added while one is shown just waits: with three queued, only the first is up.
    if (q.messages.size() == 1)
        presentFirst();
}

void onAlertDismissed() {
    AlertQueue& q = queue();
    // A dismissal with no box up, or a repeated one, changes nothing.
    if (!q.onScreen || q.messages.empty())
        return;
    q.onScreen = false;
    q.messages.pop_front();
    presentFirst();
}

void dismissAllAlerts() {
    AlertQueue& q = queue();
    if (!q.onScreen)
        return;
    if (q.presenter)
        q.presenter->dismiss();
    q.onScreen = false;
    q.messages.clear();
}

size_t queuedAlertCount() {
    return queue().messages.size();
}

std::string localizedSystemString(const std::string& word) {
    static const struct {
        const char* contains;
        const char* folder;
    } kFolders[] = {
        {"zh-Hans", "zh_CN"}, {"en", "English"}, {"fr", "French"},   {"zh-Hant", "zh_TW"},
        {"ja", "Japanese"},   {"es", "Spanish"}, {"it", "Italian"}, {"de", "German"},
    };
    std::string language = platform::Localization::preferredLanguages().front();
    std::string folder = language;
    // The first match wins: "zh-Hant-TW" reads "zh_TW", "en-GB" reads "English", and "ko" matches
    // none and stays "ko".
    for (const auto& entry : kFolders) {
        if (language.find(entry.contains) != std::string::npos) {
            folder = entry.folder;
            break;
        }
    }
    if (!platform::Localization::hasSystemLocalization(folder))
        return word;
    return platform::Localization::systemString(folder, word).value_or(word);
}

}  // namespace velmo
