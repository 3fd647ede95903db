#pragma once
// The classes layout files may name (UILayoutFile.h): for each, how to make an instance, its
// superclass, and one table of what a file may set on it by name: properties, outlets (a member
// that receives a view of the file), actions (a method a control's event calls) and constraint
// constants (named numbers the class lays itself out with). Lookups walk the superclasses, so a
// subclass inherits its bases' entries. Casts between the registered types are checked against
// the registry (a view made for class B is only handed out as A when B is A or derives from it),
// the runtime having no RTTI.
//
// UIKit's own classes are registered when the registry is first used; the SDK registers its
// classes at start (never from static initialisers). Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

class UIImage;

// Where the file being read lies: images it names are files beside it.
struct UILayoutContext {
    std::string file;
    std::string folder;
};

// The image a layout file names: a file name (no folders) beside the layout file; null, with a
// log line naming the file, when it is no such name or the picture cannot be read.
std::shared_ptr<UIImage> layoutImage(const Value& value, const UILayoutContext& context);

// What an entry acts on: a view or a controller made from a registered class.
struct UILayoutObject {
    UIView* view = nullptr;
    UIViewController* controller = nullptr;
};

struct UILayoutClass {
    using Property = std::function<bool(UILayoutObject, const Value&, const UILayoutContext&)>;
    using Outlet = std::function<void(UILayoutObject owner, const std::shared_ptr<UIView>& target)>;
    using Action = std::function<void(UILayoutObject owner, UIControl& sender)>;
    using Awake = std::function<void(UILayoutObject)>;
    struct OutletEntry {
        const void* targetType = nullptr;  // the registry's tag of the class the member holds
        Outlet connect;
    };

    std::string name;
    std::string superName;
    const void* type = nullptr;
    std::function<std::shared_ptr<UIView>()> makeView;
    std::function<std::shared_ptr<UIViewController>()> makeController;
    std::map<std::string, Property, std::less<>> properties;
    std::map<std::string, OutletEntry, std::less<>> outlets;
    std::map<std::string, Action, std::less<>> actions;
    std::map<std::string, Property, std::less<>> constants;
    // Runs once every object of the file is made and connected (awakeFromNib).
    Awake awake;
    // Where a file's subviews of such a view go, when not into the view itself (a cell's
    // content view).
    std::function<UIView&(UIView&)> subviewContainer;
};

// The tag the registry knows a C++ type by.
template <typename T>
const void* layoutTypeTag() {
    static const char tag = 0;
    return &tag;
}

template <typename T>
T& layoutCast(UILayoutObject object) {
    if constexpr (std::is_base_of_v<UIView, T>)
        return static_cast<T&>(*object.view);
    else
        return static_cast<T&>(*object.controller);
}

// Fills one class's tables with typed entries.
template <typename T>
class UILayoutClassBuilder {
public:
    explicit UILayoutClassBuilder(UILayoutClass& entry) : entry(entry) {}

    // `set` answers false for a value of the wrong kind (the loader logs the key).
    UILayoutClassBuilder& property(const std::string& name, std::function<bool(T&, const Value&)> set) {
        entry.properties[name] = [set](UILayoutObject o, const Value& v, const UILayoutContext&) {
            return set(layoutCast<T>(o), v);
        };
        return *this;
    }
    // An image named as layoutImage reads it (null when it cannot be read: the entry is skipped).
    UILayoutClassBuilder& imageProperty(const std::string& name,
                                        std::function<void(T&, std::shared_ptr<UIImage>)> set) {
        entry.properties[name] = [set](UILayoutObject o, const Value& v, const UILayoutContext& context) {
            std::shared_ptr<UIImage> image = layoutImage(v, context);
            if (!image)
                return false;
            set(layoutCast<T>(o), std::move(image));
            return true;
        };
        return *this;
    }
    template <typename U>
    UILayoutClassBuilder& outlet(const std::string& name, std::shared_ptr<U> T::*member) {
        entry.outlets[name] = {layoutTypeTag<U>(), [member](UILayoutObject o, const std::shared_ptr<UIView>& v) {
                                   layoutCast<T>(o).*member = std::static_pointer_cast<U>(v);
                               }};
        return *this;
    }
    // Weak outlets, as most of the SDK's are: the view tree keeps the view.
    template <typename U>
    UILayoutClassBuilder& outlet(const std::string& name, std::weak_ptr<U> T::*member) {
        entry.outlets[name] = {layoutTypeTag<U>(), [member](UILayoutObject o, const std::shared_ptr<UIView>& v) {
                                   layoutCast<T>(o).*member = std::static_pointer_cast<U>(v);
                               }};
        return *this;
    }
    UILayoutClassBuilder& action(const std::string& name, void (T::*method)(UIControl&)) {
        entry.actions[name] = [method](UILayoutObject o, UIControl& sender) { (layoutCast<T>(o).*method)(sender); };
        return *this;
    }
    UILayoutClassBuilder& action(const std::string& name, void (T::*method)()) {
        entry.actions[name] = [method](UILayoutObject o, UIControl&) { (layoutCast<T>(o).*method)(); };
        return *this;
    }
    UILayoutClassBuilder& constant(const std::string& name, float T::*member) {
        entry.constants[name] = [member](UILayoutObject o, const Value& v, const UILayoutContext&) {
            if (!v.isNumber())
                return false;
            layoutCast<T>(o).*member = float(v.asDouble());
            return true;
        };
        return *this;
    }
    UILayoutClassBuilder& subviewsInto(UIView& (T::*container)()) {
        entry.subviewContainer = [container](UIView& v) -> UIView& { return (static_cast<T&>(v).*container)(); };
        return *this;
    }
    UILayoutClassBuilder& awakeFromNib(void (T::*method)()) {
        entry.awake = [method](UILayoutObject o) { (layoutCast<T>(o).*method)(); };
        return *this;
    }

private:
    UILayoutClass& entry;
};

class UILayoutRegistry {
public:
    // The process's registry, UIKit's classes already in it; the process reset takes it back to
    // those.
    static UILayoutRegistry& shared();

    // Registers (or replaces) a view class made with T's default constructor.
    template <typename T>
    UILayoutClassBuilder<T> registerView(const std::string& name, const std::string& superName) {
        UILayoutClass& entry = add(name, superName, layoutTypeTag<T>());
        entry.makeView = [] { return std::static_pointer_cast<UIView>(std::make_shared<T>()); };
        return UILayoutClassBuilder<T>(entry);
    }
    template <typename T>
    UILayoutClassBuilder<T> registerController(const std::string& name, const std::string& superName) {
        UILayoutClass& entry = add(name, superName, layoutTypeTag<T>());
        entry.makeController = [] { return std::static_pointer_cast<UIViewController>(std::make_shared<T>()); };
        return UILayoutClassBuilder<T>(entry);
    }

    const UILayoutClass* find(std::string_view name) const;
    const UILayoutClass* findType(const void* type) const;
    // Whether class `name` is the class of `type` or derives from it.
    bool isKindOf(std::string_view name, const void* type) const;
    // The entry of that name in the class's tables or its superclasses' (null when none).
    const UILayoutClass::Property* property(std::string_view className, std::string_view key) const;
    const UILayoutClass::OutletEntry* outlet(std::string_view className, std::string_view key) const;
    const UILayoutClass::Action* action(std::string_view className, std::string_view key) const;
    const UILayoutClass::Property* constant(std::string_view className, std::string_view key) const;
    // The view a file's subviews of `view` (made as `className`) go into.
    UIView& subviewContainer(std::string_view className, UIView& view) const;
    // Every awake step from the root class down to `className`.
    void awake(std::string_view className, UILayoutObject object) const;

private:
    UILayoutRegistry();
    UILayoutClass& add(const std::string& name, const std::string& superName, const void* type);
    void registerUIKit();
    template <typename Pick>
    auto lookup(std::string_view className, std::string_view key, Pick pick) const
        -> decltype(pick(std::declval<const UILayoutClass&>(), key));

    std::map<std::string, UILayoutClass, std::less<>> classes;
};

// Reads a colour as layout files write it: "#RRGGBB", "#RRGGBBAA", or [r, g, b, a] in 0..1.
bool layoutColor(const Value& value, UIColor& out);

}  // namespace velmo::platform
