/*
 * Turns the JSON text of a scripted input file into InputEvent records, one per array item, each
 * checked for the fields its type needs. Small name tables map the file's spellings to event
 * types, sensors and keys. Parsing stops at the first bad item with an error naming its index, and
 * `events` is left untouched in that case. On success the events are ordered by frame, keeping the
 * file's order within a frame, so a host can consume them front to back as frames advance.
 */
#include "app/host/InputEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/host/HostOptions.h"
#include "platform/foundation/Utf8.h"
#include "platform/foundation/Value.h"
#include "platform/sensors/MotionManager.h"

namespace velmo::host {

namespace {

// One entry per spelling accepted in an event's "type"; lookup is an exact, case-sensitive match.
struct TypeName {
    const char* name;
    InputEvent::Type type;
};
constexpr TypeName kTypes[] = {
    {"touchBegan", InputEvent::Type::TouchBegan},
    {"touchMoved", InputEvent::Type::TouchMoved},
    {"touchEnded", InputEvent::Type::TouchEnded},
    {"touchCancelled", InputEvent::Type::TouchCancelled},
    {"pause", InputEvent::Type::Pause},
    {"resume", InputEvent::Type::Resume},
    {"activate", InputEvent::Type::Activate},
    {"resign", InputEvent::Type::Resign},
    {"background", InputEvent::Type::Background},
    {"foreground", InputEvent::Type::Foreground},
    {"memoryWarning", InputEvent::Type::MemoryWarning},
    {"network", InputEvent::Type::Network},
    {"text", InputEvent::Type::Text},
    {"key", InputEvent::Type::Key},
    {"compose", InputEvent::Type::Compose},
    {"keyboardFrame", InputEvent::Type::KeyboardFrame},
    {"sensor", InputEvent::Type::Sensor},
    {"shellMessage", InputEvent::Type::ShellMessage},
    {"openURL", InputEvent::Type::OpenURL},
};

// The sensors a "sensor" event names.
struct SensorName {
    const char* name;
    int sensor;
};
// The sensor field is a plain int so the motion kinds and the compass, which is not a MotionKind,
// can share it.
constexpr SensorName kSensors[] = {
    {"accelerometer", int(platform::MotionKind::Accelerometer)},
    {"gyroscope", int(platform::MotionKind::Gyroscope)},
    {"deviceMotion", int(platform::MotionKind::DeviceMotion)},
    {"compass", InputEvent::kCompassSensor},
};

// NaN and infinities count as bad input; `out` is written only when the value is accepted.
bool finiteNumber(const platform::Value* value, double& out) {
    if (!value || !value->isNumber() || !std::isfinite(value->asDouble()))
        return false;
    out = value->asDouble();
    return true;
}

// The sensor event's fields: "kind" and "values" (three numbers) or "error" (a text).
bool parseSensorEvent(const platform::Value::Dictionary& fields, InputEvent& event) {
    auto field = [&](const char* name) -> const platform::Value* {
        auto it = fields.find(name);
        return it == fields.end() ? nullptr : &it->second;
    };
    const platform::Value* kind = field("kind");
    bool known = false;
    // The loop does not stop at a match, but the names are distinct, so at most one entry sets the
    // sensor.
    for (const SensorName& s : kSensors) {
        if (kind && kind->string() && *kind->string() == s.name) {
            event.sensor = s.sensor;
            known = true;
        }
    }
    if (!known)
        return false;
    // An "error" field makes the event a failure report: any "values" beside it are ignored and
    // not checked.
    if (const platform::Value* error = field("error")) {
        if (!error->string())
            return false;
        event.failed = true;
        event.text = *error->string();
        return true;
    }
    const platform::Value* values = field("values");
    // Exactly three numbers are required; two or four are refused rather than padded or cut.
    if (!values || !values->array() || values->array()->size() != 3)
        return false;
    for (size_t i = 0; i < 3; ++i) {
        if (!finiteNumber(&(*values->array())[i], event.values[i]))
            return false;
    }
    return true;
}

}  // namespace

bool parseInputEvents(const std::string& json, std::vector<InputEvent>& events, std::string& error) {
    platform::Value doc;
    std::string reason;
    // Both unreadable JSON and a valid document that is not an array end here, with the parser's
    // reason added when it gave one.
    if (!platform::Value::fromJson(json, doc, &reason) || !doc.array()) {
        error = "the input file is not a JSON array" + (reason.empty() ? "" : " (" + reason + ")");
        return false;
    }
    std::vector<InputEvent> parsed;
    int index = 0;
    for (const platform::Value& item : *doc.array()) {
        std::string where = "input event " + std::to_string(index++);
        // An item that is not an object leaves `fields` null; the lambda dereferences it, so every
        // use below is reached only after the frame and type check has proved `fields` non-null.
        const platform::Value::Dictionary* fields = item.dictionary();
        auto field = [&](const char* name) -> const platform::Value* {
            auto it = fields->find(name);
            return it == fields->end() ? nullptr : &it->second;
        };
        const platform::Value* frame = fields ? field("frame") : nullptr;
        const platform::Value* type = fields ? field("type") : nullptr;
        // The frame must be stored as an integer, not merely a number, and lie in 0 to INT32_MAX
        // so the int cast below cannot wrap.
        if (!frame || frame->type() != platform::Value::Type::Integer || frame->asInteger() < 0 ||
            frame->asInteger() > INT32_MAX || !type || !type->string()) {
            error = where + ": wants {\"frame\": N, \"type\": name}";
            return false;
        }
        InputEvent event;
        event.frame = int(frame->asInteger());
        bool known = false;
        for (const TypeName& t : kTypes) {
            if (*type->string() == t.name) {
                event.type = t.type;
                known = true;
            }
        }
        if (!known) {
            error = where + ": unknown type \"" + *type->string() + "\"";
            return false;
        }
        // This test relies on the four touch types being the first members of InputEvent::Type, up
        // to TouchCancelled.
        if (event.type <= InputEvent::Type::TouchCancelled) {
            const platform::Value* x = field("x");
            const platform::Value* y = field("y");
            if (!x || !x->isNumber() || !y || !y->isNumber()) {
                error = where + ": a touch wants numbers x and y (window points)";
                return false;
            }
            event.x = float(x->asDouble());
            event.y = float(y->asDouble());
            // The touch id is optional; a missing, non-integer, negative or over-32-bit id is
            // ignored and the event keeps its default id.
            const platform::Value* id = field("id");
            if (id && id->type() == platform::Value::Type::Integer && id->asInteger() >= 0 &&
                id->asInteger() <= UINT32_MAX)
                event.id = uint32_t(id->asInteger());
        }
        // A network state name that reachabilityFlagsForState does not know is an error, just as a
        // missing one is.
        const platform::Value* state = field("state");
        if (event.type == InputEvent::Type::Network &&
            (!state || !state->string() ||
             !reachabilityFlagsForState(*state->string(), event.reachability))) {
            error = where + ": a network event wants \"state\": ReachableViaWiFi, ReachableViaWWAN or NotReachable";
            return false;
        }
        if (event.type == InputEvent::Type::Text || event.type == InputEvent::Type::Compose ||
            event.type == InputEvent::Type::ShellMessage) {
            const platform::Value* text = field("text");
            if (!text || !text->string() || !platform::isValidUtf8(*text->string())) {
                error = where + ": a text, compose or shellMessage event wants \"text\": UTF-8 text";
                return false;
            }
            event.text = *text->string();
        }
        if (event.type == InputEvent::Type::OpenURL) {
            const platform::Value* url = field("url");
            const platform::Value* source = field("source");
            // The URL must be non-empty, while "source" may be absent; if present it must be valid
            // UTF-8 text.
            if (!url || !url->string() || url->string()->empty() || !platform::isValidUtf8(*url->string()) ||
                (source && (!source->string() || !platform::isValidUtf8(*source->string())))) {
                error = where + ": an openURL event wants \"url\" (and an optional \"source\") as UTF-8 text";
                return false;
            }
            event.text = *url->string();
            event.source = source ? *source->string() : std::string();
        }
        if (event.type == InputEvent::Type::KeyboardFrame) {
            double frame[4];
            const char* names[] = {"x", "y", "width", "height"};
            for (int i = 0; i < 4; ++i) {
                // Each coordinate is capped at 1e5 in magnitude, so a huge double cannot become an
                // infinite float.
                if (!finiteNumber(field(names[i]), frame[i]) || std::fabs(frame[i]) > 1e5) {
                    error = where + ": a keyboardFrame event wants numbers x, y, width and height (screen points)";
                    return false;
                }
            }
            event.x = float(frame[0]);
            event.y = float(frame[1]);
            event.width = float(frame[2]);
            event.height = float(frame[3]);
            double duration = 0;
            // The duration is optional and defaults to 0; when given it must be finite and between
            // 0 and 60 seconds inclusive.
            if (field("duration") && (!finiteNumber(field("duration"), duration) || duration < 0 || duration > 60)) {
                error = where + ": a keyboardFrame event's duration is seconds, 0 to 60";
                return false;
            }
            event.duration = duration;
        }
        if (event.type == InputEvent::Type::Sensor && !parseSensorEvent(*fields, event)) {
            error = where + ": a sensor event wants \"kind\" (accelerometer, gyroscope, deviceMotion or compass) "
                            "and \"values\" (three finite numbers) or \"error\" (a text)";
            return false;
        }
        if (event.type == InputEvent::Type::Key) {
            // Key names match case-sensitively as written here, so "Escape" is capitalised and
            // "escape" is refused.
            static constexpr std::pair<const char*, InputEvent::Key> kKeys[] = {
                {"return", InputEvent::Key::Return}, {"backspace", InputEvent::Key::Backspace},
                {"Escape", InputEvent::Key::Escape}, {"delete", InputEvent::Key::Delete},
                {"left", InputEvent::Key::Left},     {"right", InputEvent::Key::Right},
                {"home", InputEvent::Key::Home},     {"end", InputEvent::Key::End},
                {"up", InputEvent::Key::Up},         {"down", InputEvent::Key::Down},
            };
            const platform::Value* key = field("key");
            const std::string* name = key ? key->string() : nullptr;
            auto known = std::find_if(std::begin(kKeys), std::end(kKeys),
                                      [&](const auto& entry) { return name && *name == entry.first; });
            const platform::Value* shift = field("shift");
            if (known == std::end(kKeys) || (shift && shift->type() != platform::Value::Type::Bool)) {
                error = where + ": a key event wants \"key\": return, backspace, Escape, delete, left, right, up, "
                                "down, home or end, and \"shift\" true or false when given";
                return false;
            }
            event.key = known->second;
            // A missing "shift" means false; a present one must be a bool, which the check above
            // ensures.
            event.shift = shift && shift->asBool();
        }
        parsed.push_back(event);
    }
    // Stable sorting keeps the file's order among events of one frame: items at frames 5, 2, 5
    // become 2, then the first 5, then the second 5.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    // `events` is replaced only here, after every item parsed, so a failed parse leaves the
    // caller's vector as it was.
    events = std::move(parsed);
    return true;
}

}  // namespace velmo::host
