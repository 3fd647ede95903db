#pragma once
// What the shell uses of the application around it (UIApplication, the root view, UIPasteboard,
// UIAlertView): the status bar and idle timer, the loading image over the game view, alerts, the
// pasteboard and opening a URL outside the game. UIKitShellHost implements it on platform/uikit
// for both hosts; tests record it.

#include <string>

namespace velmo {

class ShellHost {
public:
    // Posted on the default notification centre for what the user would see or could notice
    // (the loading image shown or removed, an alert, the pasteboard, a URL handed to another
    // program), with the user information {"name": what, "value": how}, so that a transcript can
    // record it beside the messages.
    static constexpr const char* kEventNotification = "VelmoShellHostEvent";

    virtual ~ShellHost() = default;

    virtual void setStatusBarHidden(bool hidden) = 0;
    virtual void setIdleTimerDisabled(bool disabled) = 0;
    // Puts the image file over the whole root view, in front of everything; removes it again.
    virtual void showLoadingImage(const std::string& imagePath) = 0;
    virtual void removeLoadingImage() = 0;
    // A one-button alert without a delegate.
    virtual void showAlert(const std::string& title, const std::string& message, const std::string& button) = 0;
    virtual void setPasteboardString(const std::string& text) = 0;
    // Hands an http or https URL to the system's browser; the shell checks the scheme first.
    virtual void openUrl(const std::string& url) = 0;
};

}  // namespace velmo
