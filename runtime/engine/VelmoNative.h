#pragma once
// `velmo_native`: the global script object through which the built-in scripts and the game's own
// engine reach everything of the runtime that is not a script class.
//
// The object is plain (no class) and holds 85 function properties, installed in a fixed order by
// installVelmoNative from one table (VelmoNativeTable.cpp). Each function is a thin adapter made
// by the bridge's binding thunks: it converts its arguments by position (a missing string reads
// "undefined", a missing number 0, a missing boolean false, a missing object null; NaN gives 0;
// integers are truncated toward zero), calls one static operation of `VelmoNative`, and converts
// the result back. No entry throws. An argument that must be a native of some class and is not
// (another native, a plain object, a detached one) arrives as null: natives are never
// reinterpreted.
//
// The operations take and return native types, so native code can call them without a script
// context. They reach the runtime through the current owner (ScriptEngineOwner::current(), the
// native context's script engine system) or through the seams (runtime/context/Seams.h: the
// live context's system, or the seam's do-nothing form), and do nothing without them.
//
// Where the files are: the operations of the native API itself, its timers and console
// (VelmoNative.cpp); the system and device functions (VelmoNativeSystem.cpp); and, one file per
// neighbouring group, the operations another subsystem provides: the screen metrics
// (VelmoNativeScreen.cpp), zip packages and script files (VelmoNativeFiles.cpp), canvases, image
// encoding and fonts (VelmoNativeCanvas.cpp), resource requests (VelmoNativeRequests.cpp),
// storage (VelmoNativeStorage.cpp), the display-list renderer (VelmoNativeRender.cpp) and sensors
// (VelmoNativeSensors.cpp). A group's file is the one place where its subsystem is wired in;
// until then its operations follow the adapter rules and do nothing: they return undefined or
// the empty result of their type.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/context/seams/RequestInfo.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ScriptValue.h"

namespace velmo {

class HTMLCanvasElement;

class CoreObject;
class ScriptFunctionHolder;
struct ScriptCall;
struct ScriptWtf8Text;

// A script file as `require` and the page's script elements load it (VelmoNativeFiles.cpp): the
// local path a URL resolves to, whether a file is there, and its text as UTF-8 (converted from
// the charset the HTTP cache recorded for the URL).
struct ScriptFile {
    std::string path;
    bool exists = false;
    std::string text;
};
ScriptFile readScriptFile(const std::string& url);

// The function table in its order, and its size.
constexpr size_t kVelmoNativeFunctionCount = 85;
extern const ScriptFunctionEntry kVelmoNativeFunctions[kVelmoNativeFunctionCount];

// Makes the velmo_native object with the 85 functions (in table order, no attributes) and sets it
// as the property "velmo_native" of the global object. Returns the object (null when the engine
// refused).
JSObjectRef installVelmoNative(JSContextRef context, JSObjectRef globalObject);

class VelmoNative {
public:
    VelmoNative() = delete;

    // ---- capability options (read while the engine installs the object)
    // The option "nativeRender" (default false).
    static bool isNativeRenderEnabled();
    // The option "nativeGLBatch" (default false).
    static bool isNativeGLBatchEnabled();

    // ---- system and device (VelmoNativeSystem.cpp)
    static std::string getUserAgent();
    static std::string getPlatform();
    static std::string getSystemInfo();
    static std::string getVersion();
    static void alert(const std::string& message);
    static void setKeepScreenOn(bool on);
    // Calls callbacks.onSuccess(JSON {"level","isCharging"}) before returning.
    static void getBatteryInfo(CoreObject* callbacks, bool flag);
    static bool setClipboardData(const std::string& text);
    static std::string getClipboardData();
    static void onNetworkStatusChange(CoreObject* callback);
    static std::string getNetworkType();
    static void setScreenBrightness(float value);
    static float getScreenBrightness();
    static void vibrate(int32_t duration);
    static void setFrameRate(int32_t fps);

    // ---- the native API's own (VelmoNative.cpp)
    static void loglevel(const std::string& level);
    static void reload(const std::string& url);
    static void enableConsole(bool on);
    static std::string btoa_atob(const std::string& text, bool encode);
    static void require(const std::string& path);
    // The completion value of the source, evaluated under the name (a raw value: convert it
    // before the engine may collect).
    static ScriptValue requireSource(const std::string& source, const std::string& name);
    static void gc();
    static void uncaughtPromise(const ScriptValue& promise, const ScriptValue& value);
    // The option's text; null when the option is absent or secret.
    static ScriptValue getOption(const std::string& key);
    // The timer id; 0 when the callback is no function (nothing is added).
    static uint32_t addTimer(ScriptFunctionHolder* callback, uint32_t delay, bool repeat);
    static void removeTimer(uint32_t id);
    static double performanceNow();
    // Logger::logJS for levels 0 to 3; other levels are ignored.
    static void log(uint32_t level, const std::string& text);
    static void sendInfoToPlugin(const std::string& json);
    // True only for the name "Promise".
    static bool capability(const std::string& name);
    static void sendFpsLog(const std::string& text, uint32_t type);

    // ---- sensors (VelmoNativeSensors.cpp)
    static void startSensor(int32_t kind, int32_t intervalCode);
    static void stopSensor(int32_t kind);

    // ---- zip packages and script files (VelmoNativeFiles.cpp)
    static bool loadArchive(const std::string& path);

    // ---- screen metrics (VelmoNativeScreen.cpp)
    static int32_t getWindowInnerWidth();
    static int32_t getWindowInnerHeight();
    static void setCanvasStyleLeft(int32_t value);
    static void setCanvasStyleTop(int32_t value);
    static void setCanvasStyleWidth(int32_t value);
    static void setCanvasStyleHeight(int32_t value);
    static int32_t getCanvasStyleTop();
    static int32_t getCanvasStyleLeft();
    static int32_t getCanvasStyleWidth();
    static int32_t getCanvasStyleHeight();
    static void setCanvasStyleTransform(float a, float b, float c, float d, float tx, float ty);
    static float getDevicePixelRatio();
    static void nrSetCanvasScaleFactor(float factor, float x, float y);
    // For the system information: the interface orientation code (3 landscape left, 1 landscape
    // right, 0 any other), the screen's portrait size in points and, when the screen has one, its
    // cutout's offset and size.
    static int32_t interfaceOrientationCode();
    static void physicalScreenSize(float& width, float& height);
    static bool screenCutout(float& offset, float& size);

    // ---- canvases, image encoding and fonts (VelmoNativeCanvas.cpp)
    // A new canvas element (one reference for the caller), or null while canvases do not exist;
    // 300 × 150, or as the main canvas (main true) the window's size.
    static CoreObject* createCanvas(bool main);
    // The canvas's drawing context of the type, made on first request; undefined when none.
    // A canvas argument that is not a canvas element reads as none.
    static ScriptValue getContext(HTMLCanvasElement* canvas, int32_t type, int32_t attributes);
    static std::string toDataUrl(const void* rgba, size_t byteLength, int32_t width, int32_t height);
    static void saveToFile(const std::string& fileName, const std::string& dataUrl);
    static std::string gameLoadFont(const std::string& path);
    static float getTextHeight(const std::string& font, const std::string& text, float size,
                               bool bold, bool italic);

    // ---- resource requests (VelmoNativeRequests.cpp)
    static void loadResource(const std::string& url, CoreObject* callbacks);
    static RequestId loadResourceEx(const std::string& url, const std::string& method,
                                    const std::string& headersJson, const ScriptValue& body,
                                    bool binary, CoreObject* callbacks, uint32_t timeout);
    static void loadResourceSync(const std::string& url, const std::string& method,
                                 const std::string& headersJson, const ScriptValue& body,
                                 bool binary, CoreObject* callbacks, uint32_t timeout);
    static RequestId httpRequest(const std::string& url, const std::string& method,
                                 const std::string& headersJson, const ScriptValue& body,
                                 bool binary, CoreObject* callbacks, uint32_t timeout);
    static void abortNetworkTask(RequestId id);
    static void readResource(const std::string& url, CoreObject* callbacks, int32_t binary,
                             bool async);

    // ---- storage (VelmoNativeStorage.cpp)
    // Keys and values cross as WTF-8, so that a string comes back with exactly the UTF-16 units
    // it was stored with, lone surrogates included, as a browser's storage keeps it.
    static std::string localStorageGetItemKeyList();
    // Key and value (their text); false when the item was not stored: the window's localStorage
    // then throws the quota error. Text past the storage limit is refused before it is copied.
    static bool localStorageSetItem(const ScriptCall& call);
    // The stored string, or null when the key is absent.
    static ScriptValue localStorageGetItem(const ScriptWtf8Text& key);
    static void localStorageRemoveItem(const ScriptWtf8Text& key);
    static void localStorageClear();
    // As localStorageSetItem, for the sessionStorage map.
    static bool sessionStorageSetItem(const ScriptCall& call);
    static ScriptValue sessionStorageGetItem(const ScriptWtf8Text& key);
    static void sessionStorageRemoveItem(const ScriptWtf8Text& key);
    static void sessionStorageClear();

    // ---- the display-list renderer (VelmoNativeRender.cpp); arguments in script order
    static void nrInit();
    static void nrSetRenderMode(int32_t mode);
    static void nrResize(float width, float height);
    static void nrUpdate(const void* words, size_t byteLength);
    static void nrUpdateCallbackList(float elapsed);
    static void nrRender();
    static void nrRenderDisplayObject(int32_t id, float value, bool flag, float a, float b,
                                      float c, float d);
    static void nrRenderDisplayObject2(int32_t id, float x, float y, bool flag);
    static void nrSendTextFieldData(int32_t id, const std::string& text);
    static std::string nrLocalToGlobal(int32_t id, float x, float y);
    static std::string nrGlobalToLocal(int32_t id, float x, float y);
    // `elementSize` is the destination array's element size (1 for bytes), which the pixel
    // read checks against its type.
    static void nrGetPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* target,
                            size_t byteLength, uint32_t elementSize);
    static void nrActiveBuffer(int32_t id, int32_t width, int32_t height);
    static void nrSetCustomFont(const std::string& name, const std::string& path);
    static float nrGetTextFieldWidth(int32_t id);
    static float nrGetTextFieldHeight(int32_t id);
    static float nrGetTextWidth(int32_t id);
    static float nrGetTextHeight(int32_t id);
};

}  // namespace velmo
