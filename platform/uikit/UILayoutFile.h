#pragma once
// Stands for nib and storyboard loading, on layout files of our own: JSON in the bundle,
// "<Class>.layout.json" for a view class's nib and "<Name>.storyboard.json" for a storyboard with
// scenes by identifier. Classes, properties, outlets, actions and constraint constants are read
// by name through the class registry (UILayoutRegistry.h).
//
// A layout file: {"objects": [view, ...]}, the top-level objects in order. A view:
//     {"class": "UILabel", "frame": [x, y, width, height], "tag": 3,
//      "autoresizing": ["flexibleWidth", ...], "properties": {"text": "…", ...},
//      "outlet": "nameLabel", "actions": {"touchUpInside": "doLogin"},
//      "constants": {"tableViewH": 50}, "subviews": [view, ...]}
// The class defaults to UIView. Outlets, actions and constants belong to the owner: the file's
// owner when one is given (a storyboard scene's controller), else the top-level object whose tree
// holds the view (a view loaded from its own nib). Once every object is made and connected, each
// gets its classes' awake steps, superclass first.
//
// A storyboard: {"initial": "id", "scenes": {"id": {"class": "QxLoginVC", "title": "…",
// "view": view, "constants": {...}}}}. A scene's controller loads its view from the scene when
// its view is first asked for, outlets connected before viewDidLoad, as UIKit does.
//
// Bad input: a file that cannot be read or is not such JSON gives nothing; an unknown class makes
// that view (and its subviews) be skipped; an unknown or ill-typed property, outlet, action or
// constant is skipped; each with one log line naming the file and the key. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

class UINib {
public:
    // The top-level views of the layout file at `path`, in order; empty when it cannot be read.
    // `owner` (with its registered class) receives the outlets, actions and constants.
    static std::vector<std::shared_ptr<UIView>> instantiate(const std::string& path, UILayoutObject owner = {},
                                                            const std::string& ownerClass = {});
    // The last top-level view of the file when its class is T or derives from T (ViewFromXib);
    // null, with a log line, otherwise.
    template <typename T>
    static std::shared_ptr<T> viewFromLayout(const std::string& path) {
        return std::static_pointer_cast<T>(lastObject(path, layoutTypeTag<T>()));
    }

private:
    static std::shared_ptr<UIView> lastObject(const std::string& path, const void* type);
};

class UIStoryboard {
public:
    // "<name>.storyboard.json" in `folder`; null, with a log line, when it cannot be read.
    static std::shared_ptr<UIStoryboard> storyboardWithName(const std::string& name, const std::string& folder);

    // A new controller of the scene's class, its view to be loaded from the scene; null, with a
    // log line, for an unknown identifier or class.
    std::shared_ptr<UIViewController> instantiateViewControllerWithIdentifier(const std::string& identifier) const;
    std::shared_ptr<UIViewController> instantiateInitialViewController() const;
    // The same, checked to be of class T (or a subclass).
    template <typename T>
    std::shared_ptr<T> instantiate(const std::string& identifier) const {
        return std::static_pointer_cast<T>(instantiateChecked(identifier, layoutTypeTag<T>()));
    }

private:
    std::shared_ptr<UIViewController> instantiateChecked(const std::string& identifier, const void* type) const;

    std::string file;
    std::string folder;
    Value scenes;
    std::string initial;
};

}  // namespace velmo::platform
