/*
 * Builds view trees from JSON layout files and storyboards through the shared UILayoutRegistry,
 * which makes views and controllers by class name and knows their properties, outlets, actions and
 * constants. LayoutReader works in passes: makeTree makes each view, sets its frame, tag,
 * autoresizing and properties, adds its subviews and records every view in `made` depth-first;
 * connect then wires a range of those views' outlets, actions and constants to an owner; awake
 * comes last. UINib reads a file's "objects" list, and UIStoryboard keeps a file's "scenes" and
 * reads a scene's view only when its controller loads it. Bad entries are logged with the file and
 * a key path such as objects[0].subviews[2].frame, then skipped.
 */
#include "platform/uikit/UILayoutFile.h"

#include <cmath>
#include <map>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

namespace {

struct NamedBits {
    const char* name;
    uint32_t bits;
};

// The event names an "actions" entry may use; any other name is logged as no event of the view.
constexpr NamedBits kEvents[] = {
    {"touchDown", UIControlEventTouchDown},
    {"touchUpInside", UIControlEventTouchUpInside},
    {"valueChanged", UIControlEventValueChanged},
    {"editingDidBegin", UIControlEventEditingDidBegin},
    {"editingChanged", UIControlEventEditingChanged},
    {"editingDidEnd", UIControlEventEditingDidEnd},
    {"editingDidEndOnExit", UIControlEventEditingDidEndOnExit},
};

constexpr NamedBits kResizing[] = {
    {"flexibleLeftMargin", UIViewAutoresizingFlexibleLeftMargin},
    {"flexibleWidth", UIViewAutoresizingFlexibleWidth},
    {"flexibleRightMargin", UIViewAutoresizingFlexibleRightMargin},
    {"flexibleTopMargin", UIViewAutoresizingFlexibleTopMargin},
    {"flexibleHeight", UIViewAutoresizingFlexibleHeight},
    {"flexibleBottomMargin", UIViewAutoresizingFlexibleBottomMargin},
};

// A name not in the table gives 0, which callers take as unknown, so every table entry needs
// non-zero bits.
template <size_t N>
uint32_t bitsNamed(const NamedBits (&table)[N], std::string_view name) {
    for (const NamedBits& entry : table) {
        if (name == entry.name)
            return entry.bits;
    }
    return 0;
}

// "a/b/c.json" gives "a/b"; a path with no slash gives ".".
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool readJsonFile(const std::string& path, Value& out) {
    std::string text;
    if (!readFileText(path, text)) {
        systemLog("layout %s: cannot be read", path.c_str());
        return false;
    }
    std::string error;
    // Valid JSON that is not an object (a top-level list, say) fails too, and is logged as "no
    // object" since the parser left no error text.
    if (!Value::fromJson(text, out, &error) || !out.dictionary()) {
        systemLog("layout %s: not a layout (%s)", path.c_str(), error.empty() ? "no object" : error.c_str());
        return false;
    }
    return true;
}

// Null both for a missing key and for an object that is no dictionary, so callers treat a
// non-object like an entry without that field.
const Value* field(const Value& object, std::string_view key) {
    const Value::Dictionary* fields = object.dictionary();
    if (!fields)
        return nullptr;
    auto found = fields->find(key);
    return found == fields->end() ? nullptr : &found->second;
}

// Reads one file's objects: makes the views, then connects them to their owners.
class LayoutReader {
public:
    explicit LayoutReader(const std::string& path) : context{path, folderOf(path)} {}

    std::shared_ptr<UIView> makeTree(const Value& viewEntry, const std::string& key) {
        const Value::Dictionary* fields = viewEntry.dictionary();
        if (!fields) {
            log(key, "is not a view");
            return nullptr;
        }
        // An entry with no "class" makes a plain UIView.
        std::string className = "UIView";
        if (const Value* name = field(viewEntry, "class"))
            className = name->asString();
        const UILayoutClass* entry = registry.find(className);
        if (!entry || !entry->makeView) {
            log(key + ".class", "names no view class: " + className);
            return nullptr;
        }
        std::shared_ptr<UIView> view = entry->makeView();
        const Value* outletName = field(viewEntry, "outlet");
        // A non-string outlet gives the view an empty outlet name, though connect below still
        // reads it as a string.
        view->setLayoutNames(className, outletName && outletName->string() ? *outletName->string() : std::string());
        // The view is recorded before its subviews are made, so a tree's root sits first in its
        // span of `made`; load relies on this to read the top object's class.
        made.push_back({view, className, viewEntry, key});
        if (const Value* frame = field(viewEntry, "frame")) {
            const Value::Array* r = frame->array();
            float v[4];
            bool ok = r && r->size() == 4;
            // Each of the four must be a finite number; the first bad one stops the loop, and a
            // negative width or height also rejects the whole frame, leaving the view's frame as
            // made.
            for (size_t i = 0; ok && i < 4; ++i) {
                ok = (*r)[i].isNumber() && std::isfinite((*r)[i].asDouble());
                v[i] = ok ? float((*r)[i].asDouble()) : 0;
            }
            if (ok && v[2] >= 0 && v[3] >= 0)
                view->setFrame(CGRectMake(v[0], v[1], v[2], v[3]));
            else
                log(key + ".frame", "is not [x, y, width, height]");
        }
        if (const Value* tag = field(viewEntry, "tag")) {
            // Only a value of Integer type is taken; a number with a fractional type is logged and
            // the tag left unset.
            if (tag->type() == Value::Type::Integer)
                view->setTag(int(tag->asInteger()));
            else
                log(key + ".tag", "is not a whole number");
        }
        if (const Value* resizing = field(viewEntry, "autoresizing")) {
            // Unknown names are logged and add no bits while the known ones still apply; an
            // "autoresizing" that is not a list sets the mask to 0.
            uint32_t mask = 0;
            if (const Value::Array* names = resizing->array()) {
                for (const Value& name : *names) {
                    uint32_t bits = bitsNamed(kResizing, name.asString());
                    if (!bits)
                        log(key + ".autoresizing", "has an unknown entry: " + name.asString());
                    mask |= bits;
                }
            }
            view->setAutoresizingMask(mask);
        }
        if (const Value* properties = field(viewEntry, "properties")) {
            // A "properties" that is not an object is passed over without a log. Each setter gets
            // the view (no controller) and the file's context; a setter returning false means the
            // value's kind did not fit.
            for (const auto& [name, value] : properties->dictionary() ? *properties->dictionary() : Value::Dictionary{}) {
                const UILayoutClass::Property* set = registry.property(className, name);
                if (!set)
                    log(key + ".properties." + name, "is no property of " + className);
                else if (!(*set)(UILayoutObject{view.get(), nullptr}, value, context))
                    log(key + ".properties." + name, "has a value of the wrong kind");
            }
        }
        if (const Value* subviews = field(viewEntry, "subviews")) {
            if (const Value::Array* items = subviews->array()) {
                for (size_t i = 0; i < items->size(); ++i) {
                    // A child that fails is dropped and its siblings still load; the index in the
                    // key counts file positions, so logged keys match the file. The registry picks
                    // the view the child is added to, which may differ from `view`.
                    if (std::shared_ptr<UIView> child = makeTree((*items)[i], key + ".subviews[" + std::to_string(i) + "]"))
                        registry.subviewContainer(className, *view).addSubview(child);
                }
            }
        }
        return view;
    }

    // Connects the outlets, actions and constants of made views to `owner`.
    void connect(size_t first, size_t end, UILayoutObject owner, const std::string& ownerClass,
                 const std::function<std::function<void(UIControl&, const UILayoutClass::Action&)>()>& bindAction) {
        // Made views [first, end) are one top-level object's tree.
        for (size_t i = first; i < end; ++i) {
            const Made& m = made[i];
            // An outlet connects only when the owner's class lists it and the view's class is a
            // kind of the outlet's target type.
            if (const Value* outlet = field(m.viewEntry, "outlet")) {
                std::string name = outlet->asString();
                const UILayoutClass::OutletEntry* entry = registry.outlet(ownerClass, name);
                if (!entry)
                    log(m.key + ".outlet", "is no outlet of " + ownerClass + ": " + name);
                else if (!registry.isKindOf(m.className, entry->targetType))
                    log(m.key + ".outlet", "cannot hold a " + m.className + ": " + name);
                else
                    entry->connect(owner, m.view);
            }
            if (const Value* actions = field(m.viewEntry, "actions")) {
                for (const auto& [event, action] : actions->dictionary() ? *actions->dictionary() : Value::Dictionary{}) {
                    uint32_t bits = bitsNamed(kEvents, event);
                    const UILayoutClass::Action* entry = registry.action(ownerClass, action.asString());
                    // An unknown event name and a view that is no UIControl give the same log
                    // line.
                    if (!bits || !registry.isKindOf(m.className, layoutTypeTag<UIControl>()))
                        log(m.key + ".actions." + event, "is no event of " + m.className);
                    else if (!entry)
                        log(m.key + ".actions." + event, "is no action of " + ownerClass + ": " + action.asString());
                    else
                        bindControl(static_cast<UIControl&>(*m.view), bits, *entry, bindAction);
                }
            }
            // A view entry's constants are set on the owner, not on the view that carries them.
            if (const Value* constants = field(m.viewEntry, "constants"))
                applyConstants(*constants, owner, ownerClass, m.key);
        }
    }

    void applyConstants(const Value& constants, UILayoutObject owner, const std::string& ownerClass,
                        const std::string& key) {
        for (const auto& [name, value] : constants.dictionary() ? *constants.dictionary() : Value::Dictionary{}) {
            const UILayoutClass::Property* set = registry.constant(ownerClass, name);
            if (!set)
                log(key + ".constants." + name, "is no constant of " + ownerClass);
            else if (!(*set)(owner, value, context))
                log(key + ".constants." + name, "is not a number");
        }
    }

    // Runs only after connect, so code run on awake finds outlets and actions already wired.
    void awake(size_t first, size_t end) {
        for (size_t i = first; i < end; ++i)
            registry.awake(made[i].className, UILayoutObject{made[i].view.get(), nullptr});
    }

    void log(const std::string& key, const std::string& what) {
        systemLog("layout %s: %s %s", context.file.c_str(), key.c_str(), what.c_str());
    }

    struct Made {
        std::shared_ptr<UIView> view;
        std::string className;
        // A reference into the parsed Value, so that Value must outlive the reader: the file in
        // load, the scene copy in the storyboard's view loader.
        const Value& viewEntry;
        std::string key;
    };
    UILayoutRegistry& registry = UILayoutRegistry::shared();
    UILayoutContext context;
    std::vector<Made> made;

private:
    static void bindControl(UIControl& control, uint32_t events, const UILayoutClass::Action& action,
                            const std::function<std::function<void(UIControl&, const UILayoutClass::Action&)>()>& bind) {
        auto call = bind();
        // The action is copied into the target closure, so the closure keeps no reference into the
        // registry's entry.
        UILayoutClass::Action copy = action;
        control.addTarget([call, copy](UIControl& sender) { call(sender, copy); }, events);
    }
};

// An action's call on an owner that may be gone by then: the owner is held weakly, since it
// holds the control.
using ActionCall = std::function<void(UIControl&, const UILayoutClass::Action&)>;

template <typename Owner>
std::function<ActionCall()> weakBinder(Owner* owner) {
    return [owner] {
        // Taken when connect binds an action; if the owner is not held by a shared_ptr by then,
        // the weak pointer is empty and the action never runs.
        std::weak_ptr<Owner> weak = owner->weak_from_this();
        return ActionCall([weak, owner](UIControl& sender, const UILayoutClass::Action& action) {
            // The lock only checks that the owner still lives; the call itself goes through the
            // raw pointer.
            if (!weak.lock())
                return;
            UILayoutObject object;
            if constexpr (std::is_same_v<Owner, UIView>)
                object.view = owner;
            else
                object.controller = owner;
            action(object, sender);
        });
    };
}

// The top-level views of a file and the classes they were made as.
std::vector<std::shared_ptr<UIView>> load(const std::string& path, UILayoutObject owner,
                                          const std::string& ownerClass, std::vector<std::string>& classes) {
    std::vector<std::shared_ptr<UIView>> tops;
    Value file;
    if (!readJsonFile(path, file))
        return tops;
    const Value* objects = field(file, "objects");
    if (!objects || !objects->array()) {
        systemLog("layout %s: objects is not a list of views", path.c_str());
        return tops;
    }
    LayoutReader reader(path);
    std::vector<std::pair<size_t, size_t>> spans;
    // A top object that fails is skipped, so tops, classes and spans stay index-aligned with each
    // other, not with the file's list.
    for (size_t i = 0; i < objects->array()->size(); ++i) {
        size_t first = reader.made.size();
        if (std::shared_ptr<UIView> view = reader.makeTree((*objects->array())[i], "objects[" + std::to_string(i) + "]")) {
            tops.push_back(view);
            classes.push_back(reader.made[first].className);
            spans.emplace_back(first, reader.made.size());
        }
    }
    for (size_t i = 0; i < tops.size(); ++i) {
        auto [first, end] = spans[i];
        // With no owner given, each top-level view owns its own tree under its own class, so its
        // subviews' outlets and actions go to it.
        if (owner.view)
            reader.connect(first, end, owner, ownerClass, weakBinder<UIView>(owner.view));
        else if (owner.controller)
            reader.connect(first, end, owner, ownerClass, weakBinder<UIViewController>(owner.controller));
        else
            reader.connect(first, end, UILayoutObject{tops[i].get(), nullptr}, classes[i],
                           weakBinder<UIView>(tops[i].get()));
    }
    // Awake runs once every tree is connected, so a view's awake code sees the other top-level
    // trees wired as well.
    reader.awake(0, reader.made.size());
    return tops;
}

}  // namespace

std::vector<std::shared_ptr<UIView>> UINib::instantiate(const std::string& path, UILayoutObject owner,
                                                        const std::string& ownerClass) {
    std::vector<std::string> classes;
    return load(path, owner, ownerClass, classes);
}

std::shared_ptr<UIView> UINib::lastObject(const std::string& path, const void* type) {
    std::vector<std::string> classes;
    // Loaded with no owner, so each top-level object owns its own tree; only the last object's
    // class is checked against `type`.
    std::vector<std::shared_ptr<UIView>> tops = load(path, UILayoutObject{}, std::string(), classes);
    if (tops.empty())
        return nullptr;
    UILayoutRegistry& registry = UILayoutRegistry::shared();
    if (!registry.isKindOf(classes.back(), type)) {
        const UILayoutClass* wanted = registry.findType(type);
        systemLog("layout %s: the last object is a %s, not a %s", path.c_str(), classes.back().c_str(),
                  wanted ? wanted->name.c_str() : "registered class");
        return nullptr;
    }
    return tops.back();
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(const std::string& name, const std::string& folder) {
    auto storyboard = std::make_shared<UIStoryboard>();
    // Name "Main" and folder "res" give "res/Main.storyboard.json".
    storyboard->file = folder + "/" + name + ".storyboard.json";
    storyboard->folder = folder;
    Value contents;
    if (!readJsonFile(storyboard->file, contents))
        return nullptr;
    const Value* scenes = field(contents, "scenes");
    if (!scenes || !scenes->dictionary()) {
        systemLog("layout %s: scenes is not an object", storyboard->file.c_str());
        return nullptr;
    }
    // The scenes are copied out, so the parsed file can go once this returns.
    storyboard->scenes = *scenes;
    if (const Value* initial = field(contents, "initial"))
        storyboard->initial = initial->asString();
    return storyboard;
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController() const {
    return instantiateViewControllerWithIdentifier(initial);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateViewControllerWithIdentifier(
    const std::string& identifier) const {
    return instantiateChecked(identifier, layoutTypeTag<UIViewController>());
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateChecked(const std::string& identifier,
                                                                   const void* type) const {
    const Value* scene = field(scenes, identifier);
    if (!scene || !scene->dictionary()) {
        systemLog("layout %s: scenes.%s is no scene", file.c_str(), identifier.c_str());
        return nullptr;
    }
    const Value* name = field(*scene, "class");
    // A scene with no "class" makes a plain UIViewController; a class that makes no controller or
    // is not a kind of `type` gives null with a log line.
    std::string className = name ? name->asString() : "UIViewController";
    UILayoutRegistry& registry = UILayoutRegistry::shared();
    const UILayoutClass* entry = registry.find(className);
    if (!entry || !entry->makeController || !registry.isKindOf(className, type)) {
        systemLog("layout %s: scenes.%s.class names no such controller class: %s", file.c_str(), identifier.c_str(),
                  className.c_str());
        return nullptr;
    }
    std::shared_ptr<UIViewController> controller = entry->makeController();
    if (const Value* title = field(*scene, "title"))
        controller->setTitle(title->asString());
    // The view is read when it is first asked for, from the scene kept here.
    Value sceneCopy = *scene;
    std::string path = file;
    controller->setViewLoader([sceneCopy, path, className,
                               key = "scenes." + identifier](UIViewController& owner) -> std::shared_ptr<UIView> {
        const Value* view = field(sceneCopy, "view");
        // A scene with no "view" leaves the controller with a null view from this loader.
        if (!view)
            return nullptr;
        LayoutReader reader(path);
        std::shared_ptr<UIView> root = reader.makeTree(*view, key + ".view");
        UILayoutObject object{nullptr, &owner};
        // Outlets and actions go to the controller under the scene's class name; actions hold the
        // controller weakly.
        reader.connect(0, reader.made.size(), object, className, weakBinder<UIViewController>(&owner));
        // Scene-level constants go to the controller after the view's own are set and before any
        // awake.
        if (const Value* constants = field(sceneCopy, "constants"))
            reader.applyConstants(*constants, object, className, key);
        reader.awake(0, reader.made.size());
        return root;
    });
    return controller;
}

}  // namespace velmo::platform
