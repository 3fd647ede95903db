#pragma once
// The screens' layout check: what the application's windows show now, looked at as a player
// meets it. One line for each fault of these kinds:
//   "outside"  a view that draws something or takes taps sticks out of an ancestor that does not
//              clip it on purpose (the nearest one it leaves is named), or out of the screen;
//   "covered"  a tap at the centre of the visible part of an enabled control, a row or a view
//              with a tap recogniser reaches another view (a control laid over it, a bar such as
//              the tab bar), or reaches nothing;
//   "stopped"  the tap reaches a view inside it that keeps the touch (a plain card over a row);
//   "clipped"  a label is less tall than a line of its text, so its glyphs are cut.
// A view under a view that covers its whole window (a dimming cover, an alert's ground), or that
// takes taps all over it (a bar that ends its editing at any tap), or under another window in
// front is covered on purpose and not looked at. So is a view under the keyboard (the frame the
// keyboard stands at, the system one or a text view's input view such as the emoji keyboard, as
// UIKeyboard.h keeps it), which lies over the window like an input view: but for the keyboard's
// own keys, and for the view holding the field being edited (a comment bar), which must stand
// above it ("covered ... lies under the keyboard"); and what reaches past its holder only where
// the keyboard lies (a bar's white strip down to the screen's foot) is not outside. Views are named by the path of
// names from their window down (outlet, accessibility identifier, layout class, or text); a
// deliberate exception names its fault's kind and a part of that path, with its reason, in one
// table (tests/data/sdk/layout-exceptions.json, read by the screen tests' driver and by both
// hosts' --check-layout). Main thread; the windows laid out first.

#include <string>
#include <string_view>
#include <vector>

namespace velmo::host {

struct LayoutException {
    std::string fault;   // "outside", "covered", "stopped" or "clipped"
    std::string view;    // a part of the view's path
    std::string reason;
};

// Reads the exceptions table: a JSON array of {"fault", "view", "reason"}; every field must be
// a non-empty text. False, with `error`, when it is not.
bool parseLayoutExceptions(std::string_view json, std::vector<LayoutException>& out, std::string& error);

// Reads the exceptions table of --check-layout from a file; an empty path reads none. False when
// it cannot be read or parsed, with a line on standard error that says why.
bool readLayoutExceptions(const std::string& path, std::vector<LayoutException>& out);

// Whether a view animation runs in a shown window: a screen in motion is not looked at.
bool screensAnimating();

// The faults of the windows as they stand, in the windows' order back to front and each tree
// depth first, less those an exception names.
std::vector<std::string> checkLayout(const std::vector<LayoutException>& exceptions = {});

}  // namespace velmo::host
