// The script class "NativeVideo": one table of functions and one of properties over NativeVideo.

#include "runtime/media/NativeVideo.h"
#include "runtime/script/ScriptBinding.h"

namespace velmo {

namespace {

// Each entry binds a script-callable name to the member it forwards to. kEndOfFunctions ends the
// table, so it must stay last.
constexpr JSStaticFunction kNativeVideoFunctions[] = {
    bindFunction<&NativeVideo::load>("load"),
    bindFunction<&NativeVideo::play>("play"),
    bindFunction<&NativeVideo::pause>("pause"),
    bindFunction<&NativeVideo::addEventListener>("addEventListener"),
    bindFunction<&NativeVideo::removeEventListener>("removeEventListener"),
    kEndOfFunctions,
};

// Each property pairs a getter with an optional setter. duration has no setter, so scripts can
// only read it. kEndOfValues must stay last.
constexpr ScriptStaticValue kNativeVideoValues[] = {
    bindValue<&NativeVideo::getWidth, &NativeVideo::setWidth>("width"),
    bindValue<&NativeVideo::getHeight, &NativeVideo::setHeight>("height"),
    bindValue<&NativeVideo::getVolume, &NativeVideo::setVolume>("volume"),
    bindValue<&NativeVideo::getCurrentTime, &NativeVideo::setCurrentTime>("currentTime"),
    bindValue<&NativeVideo::getDuration>("duration"),
    bindValue<&NativeVideo::getSrc, &NativeVideo::setSrc>("src"),
    kEndOfValues,
};

}  // namespace

// Registers both tables under the script-visible name NativeVideo.
JSClassRef NativeVideo::scriptClass() {
    return defineScriptClass("NativeVideo", kNativeVideoFunctions, kNativeVideoValues);
}

}  // namespace velmo
