#pragma once
// ExternalInterface: named text messages between the game's scripts and the native code around
// the runtime (the application shell, and the runtime itself).
//
// A message is a name and one text value. Scripts send the JSON text {"functionName", "value"}
// through velmo_native.sendInfoToPlugin, which hands it to toNative; the handler registered under
// the name then runs from the main queue, never inside the script call that sent it. Native code
// sends to the scripts with callJS: the delivery is appended to the main-thread task list and runs
// during a later frame tick, where toJS calls velmo_native.invokeCallback with the same JSON text.
// So messages reach the scripts only while the runtime ticks (a paused runtime keeps them), in the
// order they were sent, and messages still queued when the context stops die with the task list.
//
// Every accepted registration, every message that finds its handler, every message sent to the
// scripts by name and every reset is also posted as the notification "VelmoExCall2017N2" with
// {"op", "name", "value"}, so that code embedding the runtime can watch the traffic. Refused
// names, messages without a handler and global events are not posted.
//
// The registry maps names to counted handlers: a queued call holds its own reference, so a handler
// that is replaced or removed still runs for the calls queued before. It is meant for the main
// thread (the shell registers at launch, scripts and the tick send from there); a mutex guards it
// anyway, because handlers of other threads' notifications may send. callJS is safe from any
// thread. In debug mode every message is logged at INFO, with members that carry secrets (a login
// token) masked.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// What the channel needs of the runtime context it delivers to; the native context implements it.
class ScriptMessageTarget {
public:
    // The context's debug flag.
    virtual bool isDebugMode() const = 0;
    // Calls the script function "invokeCallback" of velmo_native with the JSON text as its one
    // argument and drops the result (a script exception takes the engine's error path). False, with
    // nothing called, when the context holds no velmo_native object.
    virtual bool invokeCallback(const std::string& json) = 0;

protected:
    ~ScriptMessageTarget() = default;
};

class ExternalInterface {
public:
    using Handler = std::function<void(const std::string& value)>;

    static constexpr const char* kNotificationName = "VelmoExCall2017N2";
    static constexpr const char* kGlobalEventName = "RTGlobalEvent";

    // Stores the handler under the name, replacing an earlier one (with a warning). A name holding
    // "|" is refused with a warning: nothing is stored or announced. False when refused.
    static bool registerHandler(const std::string& name, Handler handler);
    // A script's message: the JSON text {"functionName", "value"}. A missing, empty or non-string
    // name, or a text that is no JSON object, is refused with an ERROR line. A missing "value" passes
    // the empty text; a value that is no string passes its compact JSON text. `context` gives the
    // debug flag and may be null.
    static void toNative(std::string_view json, const ScriptMessageTarget* context);
    // Queues the handler of `name` on the main queue with the value. False (with a warning, nothing
    // queued or announced) when no handler is registered.
    static bool callNative(const std::string& name, const std::string& value);
    // Queues the delivery of a message to the scripts on the main-thread task list; any thread. The
    // context must outlive the task list, which the context's own stop discards.
    static void callJS(const std::string& name, const std::string& value, ScriptMessageTarget* context);
    // Delivers at once (main thread): velmo_native.invokeCallback with messageJson(name, value).
    static void toJS(const std::string& name, const std::string& value, ScriptMessageTarget* context);
    // Delivers "RTGlobalEvent" with globalEventText at once, without queuing or announcing.
    // Main thread.
    static void sendGlobalEvent(std::string_view event, std::optional<std::string_view> data,
                                ScriptMessageTarget* context);

    // The runtime's own messages to the shell.
    static void notifyState(std::string_view state);  // "@onState" {"state":"<state>"}
    // "@onError" from the failure text {"url", "path", "code"} of a download; nothing without a text.
    static void notifyLoadError(std::optional<std::string_view> failureJson);
    static void notifyJSError(const std::string& text);  // "@onJSError", the text unchanged

    // Posts "VelmoExCall2017N2" on the default notification centre, on the calling thread.
    static void postNotification(std::string_view op, std::string_view name, std::string_view value);
    // Announces "reset" and removes every handler; calls already queued still run.
    static void reset();

    // The texts the channel builds (exposed for the runtime's other senders and for tests).
    // {"functionName":name,"value":value}, compact, standard JSON escaping.
    static std::string messageJson(std::string_view name, std::string_view value);
    // {"cmd": "<event>"} or {"cmd": "<event>","data":<data>}: the event name unescaped, the data
    // (already JSON) unchanged.
    static std::string globalEventText(std::string_view event, std::optional<std::string_view> data);
    // {"error":"load","url":<the input's "url", null when absent>,"code":"<the input's integer code,
    // 0 when absent>"}; the input's "path" is not passed on.
    static std::string loadErrorValue(std::string_view failureJson);
    // The value as debug lines show it: members whose names mark a secret are masked.
    static std::string valueForLog(std::string_view value);
};

}  // namespace velmo
