// The native API's system and device functions: what the scripts learn about the machine (user
// agent, platform, system information, battery), and the device services they may use
// (clipboard, brightness, keeping the screen on, alerts, the frame rate). On Linux the answers
// are the machine's own (platform/foundation stands for UIDevice, UIPasteboard and UIScreen);
// network status, network type and vibration do not exist on this platform and only log.

#include <rapidjson/document.h>

#include <cmath>
#include <string>

#include "platform/foundation/Battery.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/ScreenControls.h"
#include "runtime/core/DeviceHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/engine/ScriptEngineOwner.h"
#include "runtime/engine/SystemAlerts.h"
#include "runtime/engine/VelmoNative.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

namespace {

// The interface orientations by code, as the system information names them.
constexpr const char* kOrientationNames[] = {"portrait", "landscapeRight", "portraitUpsideDown",
                                             "landscapeLeft"};

const char* orientationName(int32_t code) {
    return code >= 0 && code < 4 ? kOrientationNames[code] : "unknown";
}

std::string buildUserAgent() {
    // The platform part a browser on Linux sends; the rest is the runtime's fixed signature, which
    // games test for.
    return "Mozilla/5.0 (X11; Linux " + platform::DeviceInfo::machine() +
           ") AppleWebKit/537.36 (KHTML, like Gecko) Chrome/61.0.2883.95 Mobile Safari/537.36 "
           "VelmoNative";
}

void addString(rapidjson::Document& d, const char* name, const std::string& value) {
    auto& a = d.GetAllocator();
    d.AddMember(rapidjson::StringRef(name), rapidjson::Value(value.c_str(), rapidjson::SizeType(value.size()), a), a);
}

rapidjson::Value sizeObject(float width, float height, rapidjson::Document::AllocatorType& a) {
    rapidjson::Value size(rapidjson::kObjectType);
    size.AddMember("width", rapidjson::Value(double(width)), a);
    size.AddMember("height", rapidjson::Value(double(height)), a);
    return size;
}

}  // namespace

std::string VelmoNative::getUserAgent() {
    static const std::string userAgent = buildUserAgent();
    return userAgent;
}

std::string VelmoNative::getPlatform() {
    // navigator.platform as browsers on Linux give it.
    return "Linux " + platform::DeviceInfo::machine();
}

std::string VelmoNative::getSystemInfo() {
    rapidjson::Document d(rapidjson::kObjectType);
    auto& a = d.GetAllocator();
    addString(d, "brand", getDeviceBrand());
    addString(d, "model", getDeviceModel());
    addString(d, "platform", getPlatformName());
    addString(d, "system", getSystemNameAndVersion());
    addString(d, "orientation", orientationName(interfaceOrientationCode()));
    std::string language = Options::shared().getString("systemLanguage", "");
    addString(d, "language", language.empty() ? "zh" : language);
    float width = 0, height = 0;
    physicalScreenSize(width, height);
    d.AddMember("physicalScreen", sizeObject(width, height, a), a);
    if (screenCutout(width, height))
        d.AddMember("cutout", sizeObject(width, height, a), a);
    addVendorIdJson(d);
    return jsonToString(d);
}

std::string VelmoNative::getVersion() {
    return "1.1.2";
}

void VelmoNative::alert(const std::string& message) {
    showAlertMessage(message);
}

void VelmoNative::setKeepScreenOn(bool on) {
    platform::ScreenControls::setIdleTimerDisabled(on);
}

void VelmoNative::getBatteryInfo(CoreObject* callbacks, bool) {
    platform::BatteryStatus battery = platform::Battery::read();
    rapidjson::Document d(rapidjson::kObjectType);
    auto& a = d.GetAllocator();
    // An unknown level (-1) reads -100.0, as the platform reported it.
    d.AddMember("level", rapidjson::Value(double(std::roundf(battery.level * 100.0f))), a);
    bool charging = battery.state == platform::BatteryState::Charging ||
                    battery.state == platform::BatteryState::Full;
    d.AddMember("isCharging", rapidjson::Value(charging), a);
    ScriptValue json = ScriptValue::fromString(jsonToString(d));
    callScriptMethodById(callbacks, kScriptUndefined, kScriptNameOnSuccess, 1, &json);
}

bool VelmoNative::setClipboardData(const std::string& text) {
    return platform::Pasteboard::general().setString(text);
}

std::string VelmoNative::getClipboardData() {
    // One read: a pasteboard without a string gives the empty text.
    return platform::Pasteboard::general().string().value_or(std::string());
}

void VelmoNative::onNetworkStatusChange(CoreObject*) {
    Logger::log(LOG_ERROR, "VelmoNative::onNetworkStatusChange");
}

std::string VelmoNative::getNetworkType() {
    Logger::log(LOG_ERROR, "VelmoNative::getNetworkType");
    return std::string();
}

void VelmoNative::setScreenBrightness(float value) {
    platform::ScreenControls::setBrightness(value < 0.1f ? 0.1f : value > 1.0f ? 1.0f : value);
}

float VelmoNative::getScreenBrightness() {
    return platform::ScreenControls::brightness();
}

void VelmoNative::vibrate(int32_t) {
    Logger::log(LOG_ERROR, "VelmoNative::vibrate");
}

void VelmoNative::setFrameRate(int32_t fps) {
    if (fps < 1)
        return;
    if (ScriptEngineOwner* owner = ScriptEngineOwner::current())
        owner->setAnimationInterval(1.0 / fps);
}

}  // namespace velmo
