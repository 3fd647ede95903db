#include "app/host/HostSession.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/core/ContextSystems.h"
#include "runtime/core/DocumentHost.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/NativeContext.h"
#include "runtime/core/Options.h"
#include "runtime/ios/VelmoEAGLView.h"
#include "runtime/ios/VelmoNativeIOS.h"
#include "runtime/ios/VelmoNativePlayer_ios.h"
#include "runtime/ios/VelmoRTRootView.h"
#include "runtime/script/ScriptEngineSystem.h"

namespace velmo::host {

namespace {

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
};

}  // namespace

bool parseInputEvents(const std::string& json, std::vector<InputEvent>& events, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsArray()) {
        error = "the input file is not a JSON array";
        return false;
    }
    std::vector<InputEvent> parsed;
    int index = 0;
    for (const auto& item : doc.GetArray()) {
        std::string where = "input event " + std::to_string(index++);
        if (!item.IsObject() || !item.HasMember("frame") || !item["frame"].IsInt() ||
            item["frame"].GetInt() < 0 || !item.HasMember("type") || !item["type"].IsString()) {
            error = where + ": wants {\"frame\": N, \"type\": name}";
            return false;
        }
        InputEvent event;
        event.frame = item["frame"].GetInt();
        std::string type = item["type"].GetString();
        bool known = false;
        for (const TypeName& t : kTypes) {
            if (type == t.name) {
                event.type = t.type;
                known = true;
            }
        }
        if (!known) {
            error = where + ": unknown type \"" + type + "\"";
            return false;
        }
        if (event.type <= InputEvent::Type::TouchCancelled) {
            if (!item.HasMember("x") || !item["x"].IsNumber() || !item.HasMember("y") ||
                !item["y"].IsNumber()) {
                error = where + ": a touch wants numbers x and y (window points)";
                return false;
            }
            event.x = float(item["x"].GetDouble());
            event.y = float(item["y"].GetDouble());
            if (item.HasMember("id") && item["id"].IsUint())
                event.id = item["id"].GetUint();
        }
        parsed.push_back(event);
    }
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    events = std::move(parsed);
    return true;
}

HostSession::HostSession() = default;

HostSession::~HostSession() {
    stop();
}

VelmoNativePlayer_ios* HostSession::player() const {
    return VelmoNativePlayer_ios::existingInstance();
}

void HostSession::recordShellMessage(const std::string& name, const std::string& value) {
    if (!transcript)
        return;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("frame");
    writer.Int(currentFrame);
    writer.Key("name");
    writer.String(name.c_str(), rapidjson::SizeType(name.size()));
    writer.Key("value");
    writer.String(value.c_str(), rapidjson::SizeType(value.size()));
    writer.EndObject();
    fprintf(transcript, "%s\n", buffer.GetString());
    fflush(transcript);
}

bool HostSession::start(const HostOptions& options, platform::EAGLPresentTarget* screen,
                        std::string& error) {
    if (!options.inputPath.empty()) {
        ByteBuffer text = readWholeFile(options.inputPath);
        if (!text.data()) {
            error = "cannot read the input file " + options.inputPath;
            return false;
        }
        if (!parseInputEvents(std::string(reinterpret_cast<const char*>(text.data()), text.size()),
                              input, error))
            return false;
    }
    if (!options.transcriptPath.empty()) {
        transcript = fopen(options.transcriptPath.c_str(), "w");
        if (!transcript) {
            error = "cannot write the transcript " + options.transcriptPath;
            return false;
        }
    }
    for (const auto& [key, value] : options.settings)
        platform::Settings::override(key, value);

    NativeContextFactories& factories = NativeContextFactories::shared();
    useScriptEngine(factories);
    factories.shellMessage = [this](const std::string& name, const std::string& value) {
        recordShellMessage(name, value);
    };

    platform::UIScreen::setMain(options.widthPoints, options.heightPoints, options.scale);
    facade = std::make_unique<VelmoNativeIOS>();
    for (const auto& [key, value] : options.options)
        facade->setOption(value, key);
    controller = std::make_shared<platform::UIViewController>();
    controller->setView(facade->createEAGLView());
    facade->initWithViewController(controller);
    player()->getGLView()->getLayer().setPresentTarget(screen);
    platform::UIApplication::shared().becomeActive();
    // The window's layout gives the views their sizes before the game starts.
    if (platform::UIWindow* window = platform::UIApplication::shared().keyWindow())
        window->layoutIfNeeded();

    facade->config().showFPS = false;
    facade->startGame(options.entryUrl);

    std::string color = Options::shared().getString("sample.clearColor", "");
    if (!color.empty()) {
        if (!sample.setColor(color)) {
            error = "sample.clearColor wants r,g,b,a in 0..1";
            return false;
        }
        sampleOn = true;
        player()->getContext()->setMainCanvas(&sample);
    }
    if (!options.entryScript.empty()) {
        ByteBuffer code = readWholeFile(options.entryScript);
        if (!code.data()) {
            error = "cannot read the entry script " + options.entryScript;
            return false;
        }
        // The entry script stands for the page: evaluated after the built-in scripts, then the
        // page counts as loaded.
        VelmoNativePlayer_ios* p = player();
        p->evaluateScript(std::string(reinterpret_cast<const char*>(code.data()), code.size()),
                          options.entryScript);
        if (NativeContext* context = p->getContext(); context && context->getMode() == 0) {
            p->enterEAGLContext();
            if (DocumentHost* host = context->getDocumentHost())
                host->onDocumentLoaded();
            p->exitEAGLContext();
        }
    }
    return true;
}

void HostSession::sendTouch(platform::UITouchPhase phase, uint64_t id, float x, float y,
                            double timestamp) {
    platform::UIWindow* window = platform::UIApplication::shared().keyWindow();
    if (!window)
        return;
    window->sendTouches(phase, {platform::UITouch(id, platform::CGPoint{x, y}, timestamp)});
}

void HostSession::apply(const InputEvent& event, double timestamp) {
    auto& application = platform::UIApplication::shared();
    switch (event.type) {
    case InputEvent::Type::TouchBegan:
        sendTouch(platform::UITouchPhase::Began, event.id, event.x, event.y, timestamp);
        break;
    case InputEvent::Type::TouchMoved:
        sendTouch(platform::UITouchPhase::Moved, event.id, event.x, event.y, timestamp);
        break;
    case InputEvent::Type::TouchEnded:
        sendTouch(platform::UITouchPhase::Ended, event.id, event.x, event.y, timestamp);
        break;
    case InputEvent::Type::TouchCancelled:
        sendTouch(platform::UITouchPhase::Cancelled, event.id, event.x, event.y, timestamp);
        break;
    case InputEvent::Type::Pause: facade->pause(); break;
    case InputEvent::Type::Resume: facade->resume(); break;
    case InputEvent::Type::Activate: application.becomeActive(); break;
    case InputEvent::Type::Resign: application.resignActive(); break;
    case InputEvent::Type::Background:
        application.enterBackground();
        facade->pause();
        break;
    case InputEvent::Type::Foreground:
        application.enterForeground();
        facade->resume();
        application.becomeActive();
        break;
    case InputEvent::Type::MemoryWarning: application.receiveMemoryWarning(); break;
    }
}

void HostSession::runFrame(int frame, double timestamp) {
    currentFrame = frame;
    platform::MainQueue::drain();
    while (nextInput < input.size() && input[nextInput].frame <= frame)
        apply(input[nextInput++], timestamp);
    if (platform::UIWindow* window = platform::UIApplication::shared().keyWindow())
        window->layoutIfNeeded();
    // A reload makes a new context: the sample's picture follows it.
    if (sampleOn && player() && player()->getContext() &&
        player()->getContext()->getMainCanvas() != &sample)
        player()->getContext()->setMainCanvas(&sample);
    platform::CADisplayLink::displayDidRefresh(timestamp);
}

void HostSession::resize(float widthPoints, float heightPoints) {
    platform::UIScreen::setMain(widthPoints, heightPoints, platform::UIScreen::mainScale());
    platform::UIWindow* window = platform::UIApplication::shared().keyWindow();
    if (!window)
        return;
    window->setFrame(platform::CGRectMake(0, 0, widthPoints, heightPoints));
    if (controller && controller->view())
        controller->view()->setFrame(window->bounds());
    if (player() && player()->getRootView())
        player()->getRootView()->onOrientationChanged();
    window->layoutIfNeeded();
}

void HostSession::stop() {
    if (facade) {
        facade->destroy();
        facade.reset();
    }
    controller.reset();
    NativeContextFactories::shared() = NativeContextFactories();
    platform::MainQueue::discardAll();
    platform::UIApplication::shared().reset();
    if (transcript) {
        fclose(transcript);
        transcript = nullptr;
    }
}

}  // namespace velmo::host
