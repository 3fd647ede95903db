#pragma once
// The scripts' alert boxes: a process-wide queue of messages shown one at a time, each with one
// button whose title is the system's own word for "Cancel" in the user's language. The first
// queued message is the one on screen; dismissing it shows the next.
//
// Showing belongs to the host's user interface: a host that can show a box installs an
// AlertPresenter and calls onAlertDismissed when the user presses the button. Without one, the
// platform's alert box shows the message when the host gave it a way to (the desktop host's
// message box, which returns when the user pressed the button: the message is then dismissed).
// Without either (the headless host, tests), nobody can see or answer a box, so each message is
// written to the log at WARNING as "alert: %s" and counts as dismissed at once; the queue never
// waits for an answer no one can give. Main thread only.

#include <cstddef>
#include <string>

namespace velmo {

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows a box with the message (no title) and one button.
    virtual void present(const std::string& message, const std::string& buttonTitle) = 0;
    // Takes the box off the screen at once, without animation and without a dismissal call.
    virtual void dismiss() = 0;
};

// Installs the host's presenter (not owned), or null for none.
void setAlertPresenter(AlertPresenter* presenter);

// Queues the message and shows it when nothing else is on screen.
void showAlertMessage(const std::string& message);
// The user pressed the button: the box on screen leaves the queue and the next one is shown.
void onAlertDismissed();
// The context stops: a box on screen is taken away and every queued message dropped.
void dismissAllAlerts();
// Messages waiting, the one on screen included.
size_t queuedAlertCount();

// The word translated by the system's own user-interface strings into the first preferred
// language: a language containing "zh-Hans" reads the folder "zh_CN", "en" "English", "fr"
// "French", "zh-Hant" "zh_TW", "ja" "Japanese", "es" "Spanish", "it" "Italian", "de" "German"
// (the first test that matches); any other language names its folder itself. Without that folder
// or that word, the word comes back unchanged.
std::string localizedSystemString(const std::string& word);

}  // namespace velmo
