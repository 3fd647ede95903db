/*
 * Implements the layout registry. Small readers turn JSON `Value`s into floats, flags, fonts,
 * colours, sizes, alignments and per-state button entries. The registry's name-keyed class table
 * answers lookups by walking from a class up through its superclasses. UIKit's own view and
 * controller classes are registered with typed setters, and each setter answers false on a
 * wrong-kind value so the loader can log and skip that key. `shared()` builds the registry once
 * and hooks a process reset that rebuilds it with only UIKit's classes.
 */
#include "platform/uikit/UILayoutRegistry.h"

#include <cmath>

#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

namespace {

// Gives the value 0..15 of one hex digit in either case, and -1 for any other character, which
// makes `layoutColor` reject the whole string.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Non-numbers, NaN and infinities fail before narrowing to float; `out` is only written on
// success.
bool readNumber(const Value& value, float& out) {
    if (!value.isNumber() || !std::isfinite(value.asDouble()))
        return false;
    out = float(value.asDouble());
    return true;
}

// Only a real JSON boolean passes: `"hidden": 1` fails, and the loader logs and skips it.
bool readBool(const Value& value, bool& out) {
    if (value.type() != Value::Type::Bool)
        return false;
    out = value.asBool();
    return true;
}

// A property whose value is a boolean or a number handed to one setter of the class.
template <typename T, typename C>
std::function<bool(T&, const Value&)> flag(void (C::*set)(bool)) {
    // Wraps a bool setter as a typed property; the comma expression calls the setter and then
    // yields true.
    return [set](T& v, const Value& x) {
        bool b;
        return readBool(x, b) ? ((v.*set)(b), true) : false;
    };
}

// Same wrapping for float setters such as `setAlpha`; a non-finite or non-number value leaves the
// view untouched.
template <typename T, typename C>
std::function<bool(T&, const Value&)> number(void (C::*set)(float)) {
    return [set](T& v, const Value& x) {
        float n;
        return readNumber(x, n) ? ((v.*set)(n), true) : false;
    };
}

bool readFont(const Value& value, UIFont& out) {
    // A size alone, or {"size": n, "weight": "bold"}.
    float size = 0;
    // A bare number builds the font even when the size is 0 or negative, but then answers false,
    // so the caller never applies it.
    if (readNumber(value, size)) {
        out = UIFont::systemFontOfSize(size);
        return size > 0;
    }
    const Value::Dictionary* fields = value.dictionary();
    if (!fields)
        return false;
    auto found = fields->find("size");
    // The dictionary form needs a positive number under "size"; `{"weight": "bold"}` alone fails.
    if (found == fields->end() || !readNumber(found->second, size) || !(size > 0))
        return false;
    auto weight = fields->find("weight");
    // Only the exact weight "bold" picks the bold face; a missing or other weight gives the
    // regular system font.
    bool bold = weight != fields->end() && weight->second.asString() == "bold";
    out = bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
    return true;
}

// Accepts only the three lowercase names; "justified" or "Left" answers false.
bool readAlignment(const Value& value, NSTextAlignment& out) {
    std::string name = value.asString();
    if (name == "left")
        out = NSTextAlignment::Left;
    else if (name == "center")
        out = NSTextAlignment::Center;
    else if (name == "right")
        out = NSTextAlignment::Right;
    else
        return false;
    return true;
}

// Needs exactly two finite numbers, `[width, height]`; e.g. `[320, 900]` gives a width of 320 and
// a height of 900.
bool readSize(const Value& value, CGSize& out) {
    const Value::Array* items = value.array();
    if (!items || items->size() != 2 || !readNumber((*items)[0], out.width) || !readNumber((*items)[1], out.height))
        return false;
    return true;
}

// The control states a button's per-state entries name.
uint32_t stateNamed(std::string_view name) {
    if (name == "highlighted")
        return UIControlStateHighlighted;
    if (name == "selected")
        return UIControlStateSelected;
    if (name == "disabled")
        return UIControlStateDisabled;
    return UIControlStateNormal;
}

// A per-state entry: the value alone for the normal state, or {"normal": v, "selected": v, ...}.
template <typename Set>
bool forStates(const Value& value, Set set) {
    // A value that is not a dictionary is the plain form and goes to the normal state alone.
    const Value::Dictionary* states = value.dictionary();
    if (!states)
        return set(value, UIControlStateNormal);
    // `set` is evaluated before `&& all`, so every state is still applied after one fails; the
    // result is false if any entry failed, and the loader logs the key once.
    bool all = true;
    for (const auto& [name, entry] : *states)
        all = set(entry, stateNamed(name)) && all;
    return all;
}

// Shares textColor, font and textAlignment between label, text field and text view; T must have
// `setTextColor`, `setFont` and `setTextAlignment`.
template <typename T>
void registerTextLooks(UILayoutClassBuilder<T>& builder) {
    builder
        .property("textColor",
                  [](T& v, const Value& x) {
                      UIColor c;
                      return layoutColor(x, c) ? (v.setTextColor(c), true) : false;
                  })
        .property("font",
                  [](T& v, const Value& x) {
                      UIFont f;
                      return readFont(x, f) ? (v.setFont(f), true) : false;
                  })
        .property("textAlignment", [](T& v, const Value& x) {
            NSTextAlignment a;
            return readAlignment(x, a) ? (v.setTextAlignment(a), true) : false;
        });
}

}  // namespace

// The string form must be 7 or 9 characters starting with '#'. The loop reads pairs at i = 1, 3, 5
// (and 7) into `parts[k]`, and alpha stays 1 unless a fourth pair is given. E.g. "#FF8000" gives
// 255/255 = 1, 128/255 ≈ 0.502, 0 and alpha 1.
bool layoutColor(const Value& value, UIColor& out) {
    if (const std::string* text = value.string()) {
        if (text->size() != 7 && text->size() != 9)
            return false;
        if ((*text)[0] != '#')
            return false;
        float parts[4] = {0, 0, 0, 1};
        for (size_t i = 1, k = 0; i < text->size(); i += 2, ++k) {
            int high = hexDigit((*text)[i]);
            int low = hexDigit((*text)[i + 1]);
            if (high < 0 || low < 0)
                return false;
            parts[k] = float(high * 16 + low) / 255.0f;
        }
        out = UIColor::colorWithRed(parts[0], parts[1], parts[2], parts[3]);
        return true;
    }
    // The array form needs four numbers, each within 0..1; e.g. `[1, 0.5, 0, 1]`, while 255 in any
    // slot fails.
    const Value::Array* items = value.array();
    if (!items || items->size() != 4)
        return false;
    float parts[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!readNumber((*items)[i], parts[i]) || parts[i] < 0 || parts[i] > 1)
            return false;
    }
    out = UIColor::colorWithRed(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

// Empty names, names with '/', and "." or ".." are refused, so an image can only come from the
// layout file's own folder. A null from loading the file is passed on, and `imageProperty` then
// skips the entry.
std::shared_ptr<UIImage> layoutImage(const Value& value, const UILayoutContext& context) {
    const std::string* name = value.string();
    if (!name || name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..") {
        systemLog("layout %s: an image is named by a file name beside the file", context.file.c_str());
        return nullptr;
    }
    return UIImage::imageWithContentsOfFile(context.folder + "/" + *name);
}

// The function-local static builds the registry on first use, and `registered` makes the reset
// hook be added only once. The hook clears every class, including any the SDK added, and puts back
// UIKit's.
UILayoutRegistry& UILayoutRegistry::shared() {
    static UILayoutRegistry registry;
    static const bool registered = ProcessReset::add([] {
        registry.classes.clear();
        registry.registerUIKit();
    });
    (void)registered;
    return registry;
}

UILayoutRegistry::UILayoutRegistry() { registerUIKit(); }

// `operator[]` creates the entry when absent. Re-registering a name wipes the old entry whole, so
// its old properties, outlets and awake step are dropped and not merged.
UILayoutClass& UILayoutRegistry::add(const std::string& name, const std::string& superName, const void* type) {
    UILayoutClass& entry = classes[name];
    entry = UILayoutClass{};
    entry.name = name;
    entry.superName = superName;
    entry.type = type;
    return entry;
}

// `std::less<>` lets a `string_view` search the map without building a string.
const UILayoutClass* UILayoutRegistry::find(std::string_view name) const {
    auto found = classes.find(name);
    return found == classes.end() ? nullptr : &found->second;
}

// A linear scan answering the first match in name order; if two names were registered with one
// type, the alphabetically first name wins.
const UILayoutClass* UILayoutRegistry::findType(const void* type) const {
    for (const auto& [name, entry] : classes) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

// E.g. `isKindOf("UIButton", tag of UIControl)` misses on UIButton, steps to its superclass
// UIControl and matches. A chain ends false at a name that is not registered, such as the root's
// empty superclass.
bool UILayoutRegistry::isKindOf(std::string_view name, const void* type) const {
    // The superclass chain is short; a loop in it (a wrong registration) ends the walk.
    for (int depth = 0; depth < 64; ++depth) {
        const UILayoutClass* entry = find(name);
        if (!entry)
            return false;
        if (entry->type == type)
            return true;
        // `name` now views the entry's `superName` string; this stays valid because the map is not
        // changed during the walk.
        name = entry->superName;
    }
    return false;
}

// The first class up the chain holding the key wins, so a subclass entry shadows a base entry of
// the same name. E.g. "hidden" on UITextField is found only after walking UITextField, UIControl
// and then UIView.
template <typename Pick>
auto UILayoutRegistry::lookup(std::string_view className, std::string_view key, Pick pick) const
    -> decltype(pick(std::declval<const UILayoutClass&>(), key)) {
    for (int depth = 0; depth < 64; ++depth) {
        const UILayoutClass* entry = find(className);
        // An unregistered class name, or running off the root, answers null, which the loader logs
        // as an unknown key.
        if (!entry)
            return nullptr;
        if (auto found = pick(*entry, key))
            return found;
        className = entry->superName;
    }
    return nullptr;
}

// Each of the four lookups only picks which table of a class to search; the walk and its stopping
// rules are shared through `lookup`.
const UILayoutClass::Property* UILayoutRegistry::property(std::string_view className, std::string_view key) const {
    return lookup(className, key, [](const UILayoutClass& c, std::string_view k) -> const UILayoutClass::Property* {
        auto f = c.properties.find(k);
        return f == c.properties.end() ? nullptr : &f->second;
    });
}

const UILayoutClass::OutletEntry* UILayoutRegistry::outlet(std::string_view className, std::string_view key) const {
    return lookup(className, key, [](const UILayoutClass& c, std::string_view k) -> const UILayoutClass::OutletEntry* {
        auto f = c.outlets.find(k);
        return f == c.outlets.end() ? nullptr : &f->second;
    });
}

const UILayoutClass::Action* UILayoutRegistry::action(std::string_view className, std::string_view key) const {
    return lookup(className, key, [](const UILayoutClass& c, std::string_view k) -> const UILayoutClass::Action* {
        auto f = c.actions.find(k);
        return f == c.actions.end() ? nullptr : &f->second;
    });
}

const UILayoutClass::Property* UILayoutRegistry::constant(std::string_view className, std::string_view key) const {
    return lookup(className, key, [](const UILayoutClass& c, std::string_view k) -> const UILayoutClass::Property* {
        auto f = c.constants.find(k);
        return f == c.constants.end() ? nullptr : &f->second;
    });
}

// The nearest class in the chain with a container decides, so a registered subclass of
// UITableViewCell puts its file's subviews into `contentView`. With none, the view itself is used.
UIView& UILayoutRegistry::subviewContainer(std::string_view className, UIView& view) const {
    for (const UILayoutClass* entry = find(className); entry; entry = find(entry->superName)) {
        if (entry->subviewContainer)
            return entry->subviewContainer(view);
        if (entry->superName == entry->name)
            break;
    }
    return view;
}

// The chain is collected from `className` up, at most 64 classes, and then run from the far end.
// E.g. for a UIButton subclass the steps run for UIView, UIControl, UIButton and then the
// subclass, each only when it has one.
void UILayoutRegistry::awake(std::string_view className, UILayoutObject object) const {
    const UILayoutClass* chain[64];
    int count = 0;
    for (const UILayoutClass* entry = find(className); entry && count < 64; entry = find(entry->superName))
        chain[count++] = entry;
    // Each class's step after its superclass's, as awakeFromNib calls super first.
    while (count > 0) {
        if (const UILayoutClass* entry = chain[--count]; entry->awake)
            entry->awake(object);
    }
}

// Builds the UIKit hierarchy the lookups walk: UIView at the root, UIControl, UIScrollView and the
// cells under it, and buttons, fields and text views under UIControl. Each register call returns a
// builder for chaining.
void UILayoutRegistry::registerUIKit() {
    // One setter serves two keys below, so both write the layer's border colour.
    auto borderColor = [](UIView& v, const Value& x) {
        UIColor c;
        return layoutColor(x, c) ? (v.layer().setBorderColor(c), true) : false;
    };
    // The empty superclass name is never registered, so every walk from a view class stops after
    // UIView.
    registerView<UIView>("UIView", "")
        .property("backgroundColor",
                  [](UIView& v, const Value& x) {
                      UIColor c;
                      return layoutColor(x, c) ? (v.layer().setBackgroundColor(c), true) : false;
                  })
        .property("alpha",
                  number<UIView>(&UIView::setAlpha))
        .property("hidden",
                  flag<UIView>(&UIView::setHidden))
        .property("clipsToBounds",
                  flag<UIView>(&UIView::setClipsToBounds))
        .property("accessibilityIdentifier",
                  [](UIView& v, const Value& x) {
                      const std::string* s = x.string();
                      return s ? (v.setAccessibilityIdentifier(*s), true) : false;
                  })
        .property("userInteractionEnabled",
                  flag<UIView>(&UIView::setUserInteractionEnabled))
        .property("cornerRadius",
                  [](UIView& v, const Value& x) {
                      float r;
                      return readNumber(x, r) ? (v.layer().setCornerRadius(r), true) : false;
                  })
        .property("borderWidth",
                  [](UIView& v, const Value& x) {
                      float w;
                      return readNumber(x, w) ? (v.layer().setBorderWidth(w), true) : false;
                  })
        .property("borderColor", borderColor)
        // The same under the name the SDK's layer category gives layout files (its borderUIColor
        // key path).
        .property("borderUIColor", borderColor);
    registerView<UIControl>("UIControl", "UIView")
        .property("enabled",
                  flag<UIControl>(&UIControl::setEnabled))
        .property("selected", flag<UIControl>(&UIControl::setSelected));
    // Kept in a variable so `registerTextLooks` adds to the same class entry after the chained
    // properties.
    auto label = registerView<UILabel>("UILabel", "UIView");
    label
        .property("text",
                  [](UILabel& v, const Value& x) {
                      const std::string* s = x.string();
                      return s ? (v.setText(*s), true) : false;
                  })
        .property("numberOfLines", [](UILabel& v, const Value& x) {
            float n;
            // The float is truncated toward zero: 2.7 gives 2 lines.
            return readNumber(x, n) ? (v.setNumberOfLines(int(n)), true) : false;
        });
    registerTextLooks(label);
    auto button = registerView<UIButton>("UIButton", "UIControl");
    button
        .property("title",
                  [](UIButton& v, const Value& x) {
                      // `"title": "Log in"` sets the normal title; `{"normal": "Play", "selected":
                      // "Pause"}` sets both states.
                      return forStates(x, [&](const Value& e, uint32_t state) {
                          const std::string* s = e.string();
                          return s ? (v.setTitle(*s, state), true) : false;
                      });
                  })
        .property("titleColor",
                  [](UIButton& v, const Value& x) {
                      return forStates(x, [&](const Value& e, uint32_t state) {
                          UIColor c;
                          return layoutColor(e, c) ? (v.setTitleColor(c, state), true) : false;
                      });
                  })
        .property("font", [](UIButton& v, const Value& x) {
            UIFont f;
            // The button's font goes to its title label, replacing the inherited text looks that
            // labels get.
            return readFont(x, f) ? (v.titleLabel().setFont(f), true) : false;
        });
    // Per-state images name one image each; the normal state's alone is the plain form.
    button.imageProperty("image", [](UIButton& v, std::shared_ptr<UIImage> image) {
        v.setImage(std::move(image), UIControlStateNormal);
    });
    button.imageProperty("selectedImage", [](UIButton& v, std::shared_ptr<UIImage> image) {
        v.setImage(std::move(image), UIControlStateSelected);
    });
    button.imageProperty("backgroundImage", [](UIButton& v, std::shared_ptr<UIImage> image) {
        v.setBackgroundImage(std::move(image), UIControlStateNormal);
    });
    registerView<UIImageView>("UIImageView", "UIView")
        .imageProperty("image", [](UIImageView& v, std::shared_ptr<UIImage> image) { v.setImage(std::move(image)); })
        .property("contentMode", [](UIImageView& v, const Value& x) {
            // Only three content mode names are known; any other value is refused and logged.
            std::string mode = x.asString();
            if (mode == "scaleToFill")
                v.setContentMode(UIViewContentMode::ScaleToFill);
            else if (mode == "scaleAspectFit")
                v.setContentMode(UIViewContentMode::ScaleAspectFit);
            else if (mode == "scaleAspectFill")
                v.setContentMode(UIViewContentMode::ScaleAspectFill);
            else
                return false;
            return true;
        });
    registerView<UIScrollView>("UIScrollView", "UIView")
        .property("contentSize",
                  [](UIScrollView& v, const Value& x) {
                      CGSize size;
                      return readSize(x, size) ? (v.setContentSize(size), true) : false;
                  })
        .property("pagingEnabled",
                  flag<UIScrollView>(&UIScrollView::setPagingEnabled))
        .property("bounces",
                  flag<UIScrollView>(&UIScrollView::setBounces))
        .property("scrollEnabled", flag<UIScrollView>(&UIScrollView::setScrollEnabled));
    auto field = registerView<UITextField>("UITextField", "UIControl");
    field
        .property("text",
                  [](UITextField& v, const Value& x) {
                      const std::string* s = x.string();
                      return s ? (v.setText(*s), true) : false;
                  })
        .property("placeholder",
                  [](UITextField& v, const Value& x) {
                      const std::string* s = x.string();
                      return s ? (v.setPlaceholder(*s), true) : false;
                  })
        .property("secureTextEntry", flag<UITextField>(&UITextField::setSecureTextEntry));
    registerTextLooks(field);
    // Registered under UIControl, so a text view also takes "enabled" and "selected" through the
    // superclass walk.
    auto text = registerView<UITextView>("UITextView", "UIControl");
    text.property("text",
                  [](UITextView& v, const Value& x) {
                      const std::string* s = x.string();
                      return s ? (v.setText(*s), true) : false;
                  })
        .property("editable", flag<UITextView>(&UITextView::setEditable));
    registerTextLooks(text);
    // The table view inherits UIScrollView's entries such as "bounces" and adds a float row
    // height.
    registerView<UITableView>("UITableView", "UIScrollView").property("rowHeight", number<UITableView>(&UITableView::setRowHeight));
    // Cells send their file subviews into `contentView`, which `subviewContainer` finds for any
    // registered subclass.
    registerView<UITableViewCell>("UITableViewCell", "UIView").subviewsInto(&UITableViewCell::contentView);
    registerView<UICollectionView>("UICollectionView", "UIScrollView");
    registerView<UICollectionViewCell>("UICollectionViewCell", "UIView").subviewsInto(&UICollectionViewCell::contentView);
    // The root controller class has no entries of its own; scene controllers register as
    // subclasses, and their outlets, actions and constants are found by walking up to it.
    registerController<UIViewController>("UIViewController", "");
}

}  // namespace velmo::platform
