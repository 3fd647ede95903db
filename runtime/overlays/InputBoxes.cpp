/*
 * Shows a native text box over the game when a script asks for input. VelmoInputBoxIOS picks the
 * single- or multi-line edit, turns script pixels into points, clamps them, puts the box in the
 * root view and gives it the keyboard. exitEditing undoes that and sends notify(2, id) to the
 * TextInput. While open, edits report each text change with notify(1, text); only the single-line
 * box cuts the text to maxLength. Keyboard frame changes tell the player how far to shift the view
 * so the box stays above a docked keyboard.
 */
#include "runtime/overlays/InputBoxes.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Utf8.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/overlays/InputBoxOptions.h"
#include "runtime/overlays/TextInput.h"

namespace velmo {

using platform::CGRect;
using platform::UIColor;

namespace {

// Frames and sizes past this many points come from broken options: they are held here so the
// views never see infinities or sizes no picture could hold.
constexpr double kMaxPoints = 100000;
constexpr float kMaxTextSize = 1000;

double clampPoints(double value) {
    // NaN and infinities become 0 rather than a clamp end.
    return std::isfinite(value) ? std::clamp(value, -kMaxPoints, kMaxPoints) : 0;
}

float clampTextSize(double value) {
    return std::isfinite(value) ? float(std::clamp(value, 0.0, double(kMaxTextSize))) : 0;
}

// Example: surface 2048, window 1024, content scale 2 give 1 point per script pixel. A zero window
// or scale makes the ratio non-finite, and 0 is returned.
float pointsPerScriptPixel(int surface, int window, float contentScale) {
    float scale = float(surface) / float(window) / contentScale;
    return std::isfinite(scale) ? scale : 0;
}

}  // namespace

// A negative limit keeps all the text. Length is counted in UTF-16 units, so "héllo" (5 units)
// with limit 3 is cut, while text within the limit comes back unchanged.
std::string cutToLength(const std::string& text, int maxLength) {
    if (maxLength < 0)
        return text;
    std::u16string units = platform::utf16FromUtf8(text);
    if (units.size() <= size_t(maxLength))
        return text;
    std::u16string kept = truncateComposed(units, size_t(maxLength));
    std::string cut;
    platform::appendUtf16AsUtf8(cut, kept.data(), kept.size());
    return cut;
}

std::string limitBoxText(platform::UITextInputView& box, int maxLength) {
    std::string cut = cutToLength(box.text(), maxLength);
    // The box is rewritten only when the cut changed the text and no marked text is pending, so an
    // unfinished composition is not replaced. The cut text is returned either way, and that is
    // what scripts receive.
    if (cut.size() != box.text().size() && !box.hasMarkedText())
        box.setText(cut);
    return cut;
}

UIColor colorFromRGB(int rgb) {
    // Example: 0xFF8000 gives red 1, green 128/255 (about 0.5) and blue 0, always opaque.
    return UIColor{float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f,
                   1};
}

bool keyboardDocked(CGRect end, CGRect screen) {
    // Docked means the keyboard spans the screen's whole width from x 0 (compared as truncated
    // integers) and reaches its bottom; a floating or split keyboard does not.
    return int(end.origin.x) == 0 && int(end.origin.x + end.size.width) == int(screen.size.width) &&
           end.origin.y + end.size.height >= screen.size.height;
}

// ---- The single-line box ----------------------------------------------------------------------

VelmoSingleLineEdit::VelmoSingleLineEdit(TextInput* textInput) : textInput(textInput) {
    // Being its own delegate lets textFieldShouldReturn reach the box; the editing-changed target
    // reports every change.
    setDelegate(this);
    setReturnKeyType(platform::UIReturnKeyType::Done);
    layer().setBackgroundColor(UIColor{1, 1, 1, 1});
    addTarget([this](platform::UIControl&) { textDidChangeNotification(); }, platform::UIControlEventEditingChanged);
}

void VelmoSingleLineEdit::startEdit(double x, double y, double width, double height, float textSize, UIColor color,
                                    int maxLength, int) {
    layer().setBackgroundColor(UIColor{0, 0, 0, 0});
    setFont(platform::UIFont::systemFontOfSize(textSize));
    setTextColor(color);
    setAutocorrection(false);
    setReturnKeyType(platform::UIReturnKeyType::Done);
    // As tall as the text needs at least (UIKit's sizeThatFits with no bound).
    double needed = platform::boundingSizeOfText("", 0, textAttributes()).height;
    // The frame is never shorter than one line of text at the chosen font, whatever height the
    // options gave.
    setFrame(platform::CGRectMake(float(x), float(y), float(width), float(std::max(height, needed))));
    limit = maxLength;
    // Until startEdit sets this, changes are not reported to scripts.
    observing = true;
}

void VelmoSingleLineEdit::setInputType(const std::string& type) {
    setSecureTextEntry(type == "password");
    setKeyboardType(type == "tel" ? platform::UIKeyboardType::DecimalPad : platform::UIKeyboardType::Default);
}

bool VelmoSingleLineEdit::textFieldShouldReturn(platform::UITextField&) {
    if (textInput)
        textInput->exit();
    // Return ends the whole edit through the TextInput instead of being handled by the field.
    return false;
}

void VelmoSingleLineEdit::textDidChangeNotification() {
    if (!observing)
        return;
    std::string cut = limitBoxText(*this, limit);
    if (textInput)
        textInput->notify(1, cut);
}

// ---- The multi-line box -----------------------------------------------------------------------

VelmoMultiLineEdit::VelmoMultiLineEdit(TextInput* textInput) : textInput(textInput) {
    setDelegate(this);
    setTextAlignment(platform::NSTextAlignment::Left);
}

void VelmoMultiLineEdit::startEdit(double x, double y, double width, double height, float textSize, UIColor color,
                                   int, int) {
    setFrame(platform::CGRectMake(float(x), float(y), float(width), float(height)));
    layer().setBackgroundColor(UIColor{0, 0, 0, 0});
    size = textSize;
    setFont(platform::UIFont::systemFontOfSize(textSize));
    color1 = color;
    setTextColor(color);
    setAutocorrection(false);
    setReturnKeyType(platform::UIReturnKeyType::Default);
    // The insets pull the first line up to the box's top edge as the scripts drew it.
    setContentInset(platform::UIEdgeInsetsMake(-(textSize / 5 + 8), -5, -100, 0));
    // Stays false until setText's updateConfig reapplies the attributes.
    attributesSet = false;
}

// Only the vertical position and the height change; x and width stay as shown.
void VelmoMultiLineEdit::updateBound(float y, float height) {
    CGRect frame = this->frame();
    frame.origin.y = y;
    frame.size.height = height;
    setFrame(frame);
}

void VelmoMultiLineEdit::setInputType(const std::string& type) {
    setKeyboardType(type == "tel" ? platform::UIKeyboardType::DecimalPad : platform::UIKeyboardType::Default);
}

void VelmoMultiLineEdit::updateTextColor(UIColor color) {
    color1 = color;
    setTextColor(color);
}

void VelmoMultiLineEdit::updateConfig() {
    scrollToEnd();
    // The attributes of this edit: the kept font and colour.
    setFont(platform::UIFont::systemFontOfSize(size));
    setTextColor(color1);
    attributesSet = true;
}

void VelmoMultiLineEdit::textViewDidChange(platform::UITextView&) {
    // The full text goes out uncut: this box takes no length limit.
    if (textInput)
        textInput->notify(1, text());
    scrollToEnd();
}

// ---- The manager ------------------------------------------------------------------------------

VelmoInputBoxIOS::VelmoInputBoxIOS(TextInputPlayer& player, std::shared_ptr<platform::UIView> rootView,
                                   TextInput* textInput)
    : player(player),
      single(std::make_shared<VelmoSingleLineEdit>(textInput)),
      multi(std::make_shared<VelmoMultiLineEdit>(textInput)),
      textInput(textInput),
      root(std::move(rootView)) {
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers live as long as the manager; the destructor removes them by their tokens.
    willChange = center.addObserver(platform::UIKeyboardWillChangeFrameNotification,
                                    [this](const platform::Notification& n) {
                                        keyboardWillChangeFrame(platform::keyboardFrameOf(n));
                                    });
    // Observed as the device form does, and ignored: the will-change one moved the view.
    didChange = center.addObserver(platform::UIKeyboardDidChangeFrameNotification, [](const platform::Notification&) {});
}

VelmoInputBoxIOS::~VelmoInputBoxIOS() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(willChange);
    center.removeObserver(didChange);
}

void VelmoInputBoxIOS::enterEditing(const std::string& options, int id, bool multiLine) {
    // The old box is closed first, so its notify(2) carries the old id; inputId is overwritten
    // only after that.
    if (open)
        exitEditing();
    inputId = id;
    open = multiLine ? static_cast<VelmoInputEdit*>(multi.get()) : static_cast<VelmoInputEdit*>(single.get());
    InputBoxOptions o = InputBoxOptions::parse(options);
    float content = player.contentScaleFactor();
    float scaleX = pointsPerScriptPixel(ScreenMetrics::getSurfaceWidth(), ScreenMetrics::getWindowWidth(), content);
    float scaleY = pointsPerScriptPixel(ScreenMetrics::getSurfaceHeight(), ScreenMetrics::getWindowHeight(), content);
    // Kept so updateBound converts with the scale the box was shown at.
    lastScaleY = scaleY;

    open->setInputType(o.inputType);
    open->view().setTextAlignment(o.textAlign == "center"  ? platform::NSTextAlignment::Center
                                  : o.textAlign == "right" ? platform::NSTextAlignment::Right
                                                           : platform::NSTextAlignment::Left);
    open->view().setText(o.text);
    // x, width and font size scale by scaleX; y and height scale by scaleY.
    open->startEdit(clampPoints(scaleX * o.x), clampPoints(scaleY * o.y), clampPoints(scaleX * o.w),
                    clampPoints(scaleY * o.h), clampTextSize(scaleX * o.fontSize), colorFromRGB(o.fontColor),
                    o.maxLength, o.returnType);
    std::shared_ptr<platform::UIView> box =
        multiLine ? std::static_pointer_cast<platform::UIView>(multi) : std::static_pointer_cast<platform::UIView>(single);
    // Without a root view the box is not inserted, yet it is still asked to become first
    // responder.
    if (root)
        root->insertSubview(box, 5);
    box->becomeFirstResponder();
}

void VelmoInputBoxIOS::exitEditing() {
    if (!open)
        return;
    VelmoInputEdit* closing = open;
    // open is cleared before the view resigns, so anything reached from the resignation sees no
    // open box and exitEditing does not run twice.
    open = nullptr;
    closing->endObserving();
    closing->view().resignFirstResponder();
    closing->view().removeFromSuperview();
    if (textInput)
        textInput->notify(2, inputId);
}

void VelmoInputBoxIOS::updateBound(const std::string& options) {
    if (!open)
        return;
    BoundOptions bound = BoundOptions::parse(options);
    open->updateBound(float(clampPoints(lastScaleY * bound.y)), float(clampPoints(lastScaleY * bound.height)));
}

void VelmoInputBoxIOS::setText(const std::string& text, int color) {
    if (!open)
        return;
    open->updateTextColor(colorFromRGB(color));
    open->view().setText(text);
    // Runs after the new text is in, so the scroll to the end and the reapplied attributes act on
    // it.
    open->updateConfig();
}

void VelmoInputBoxIOS::keyboardWillChangeFrame(const platform::UIKeyboardFrame& keyboard) {
    CGRect screen = platform::UIScreen::mainBounds();
    CGRect end = keyboard.end;
    bool docked = keyboardDocked(end, screen);
    // The line is the keyboard's top when docked, otherwise the screen's bottom. The box's bottom
    // carries a 5-point margin.
    float line = docked ? end.origin.y : screen.size.height;
    float boxBottom = 0;
    if (open) {
        CGRect frame = open->view().frame();
        boxBottom = frame.origin.y + frame.size.height + 5;
    }
    bool visible = open && int(end.size.width) >= 1 && int(end.size.height) >= 1 &&
                   end.origin.y < screen.size.height && docked;
    // Example: screen height 800, a docked keyboard top at 500 and a box bottom at 560 give 500 -
    // 565 = -65, shown as visible. With no open box the offset is the full line and visible is
    // false.
    player.offsetForKeyBoard(float(int(line)) - boxBottom, visible);
}

}  // namespace velmo
