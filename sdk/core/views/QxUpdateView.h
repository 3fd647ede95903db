#pragma once
// The forced-update prompt, from its layout file in the SDK's bundle ("QxUpdateView", loaded with
// ViewFromXib): a white rounded panel with a title, a line asking the player to update and one
// button wired to goToUrl, which opens the update address through the URL policy (http(s) and the
// configured companion schemes only: the address comes from a server reply). It has no way to
// close. The address is read when the button is tapped, from whoever made the prompt (the
// start-up, VaVavInitUtil), so the prompt needs nothing of it. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"

namespace velmo::sdk {

class QxUpdateView : public platform::UIView {
public:
    // Where the button finds the update address; none opens nothing.
    using AddressSource = std::function<std::optional<std::string>()>;

    // The prompt from its layout file; null, with a log line, when the bundle lacks a usable one.
    static std::shared_ptr<QxUpdateView> make(AddressSource address);
    // The button's action: opens the update address the source gives now.
    void goToUrl();
    platform::UIButton& button() { return *updateButton.lock(); }
    static void registerLayoutClass();

private:
    std::weak_ptr<platform::UIButton> updateButton;
    AddressSource address;
};

}  // namespace velmo::sdk
