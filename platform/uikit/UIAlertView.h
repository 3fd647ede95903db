#pragma once
// Stands for UIAlertView as the shell uses it: a box with a title, a message and one button, shown
// without a delegate (nobody hears which button was pressed). Showing belongs to the host's user
// interface: a host that can show a box installs a presenter (the desktop host shows an SDL
// message box). Without one (the headless host, tests) nobody can see the box, so the alert is
// written to the system log as "alert: <title>: <message>" instead and counts as dismissed at
// once. Main thread.

#include <functional>
#include <string>

namespace velmo::platform {

class UIAlertView {
public:
    using Presenter = std::function<void(const std::string& title, const std::string& message,
                                         const std::string& buttonTitle)>;

    static void show(const std::string& title, const std::string& message, const std::string& buttonTitle);
    // Installs the host's presenter; null goes back to the system log.
    static void setPresenter(Presenter presenter);
    // Whether a host shows the boxes (false: they go to the system log).
    static bool canShow();
};

}  // namespace velmo::platform
