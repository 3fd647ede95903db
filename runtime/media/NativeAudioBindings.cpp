// The script class "NativeAudio": one table of functions and one of properties over NativeAudio,
// and how the media system joins the runtime. The bindings convert and call; NativeAudio knows
// nothing of the engine.

#include "runtime/context/NativeContext.h"
#include "runtime/context/NativeContextFactories.h"
#include "runtime/media/AudioEngine.h"
#include "runtime/media/MediaSystems.h"
#include "runtime/media/NativeAudio.h"
#include "runtime/media/NativeVideo.h"
#include "runtime/media/VideoStage.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptObject.h"

namespace velmo {

namespace {

// Script method names map to native ones, two under other names: destroy runs destroyPlayer and
// onSetTimeCallback runs setTimeUpdateListening. kEndOfFunctions closes the table.
constexpr JSStaticFunction kNativeAudioFunctions[] = {
    bindFunction<&NativeAudio::load>("load"),
    bindFunction<&NativeAudio::play>("play"),
    bindFunction<&NativeAudio::pause>("pause"),
    bindFunction<&NativeAudio::stop>("stop"),
    bindFunction<&NativeAudio::destroyPlayer>("destroy"),
    bindFunction<&NativeAudio::onLoadError>("onLoadError"),
    bindFunction<&NativeAudio::setCallbackObject>("setCallbackObject"),
    bindFunction<&NativeAudio::setTimeUpdateListening>("onSetTimeCallback"),
    kEndOfFunctions,
};

// duration, paused and buffered are bound with a getter alone; the others pair a getter with a
// setter.
constexpr ScriptStaticValue kNativeAudioValues[] = {
    bindValue<&NativeAudio::getDuration>("duration"),
    bindValue<&NativeAudio::getCurrentTime, &NativeAudio::setCurrentTime>("currentTime"),
    bindValue<&NativeAudio::getVolume, &NativeAudio::setVolume>("volume"),
    bindValue<&NativeAudio::getAutoplay, &NativeAudio::setAutoplay>("autoplay"),
    bindValue<&NativeAudio::getLoop, &NativeAudio::setLoop>("loop"),
    bindValue<&NativeAudio::isPaused>("paused"),
    bindValue<&NativeAudio::getBuffered>("buffered"),
    kEndOfValues,
};

}  // namespace

JSClassRef NativeAudio::scriptClass() {
    // Joins the class name with both tables into the class that the constructor in
    // registerMediaClasses builds on.
    return defineScriptClass("NativeAudio", kNativeAudioFunctions, kNativeAudioValues);
}

// Both constructors go on the same target, so the Audio binding group brings NativeVideo as well
// as NativeAudio.
void registerMediaClasses(JSContextRef context, JSObjectRef target) {
    ScriptConstructor(context, NativeAudio::scriptClass(), "NativeAudio",
                      scriptConstructor<&NativeAudio::create>)
        .installOn(target);
    ScriptConstructor(context, NativeVideo::scriptClass(), "NativeVideo",
                      scriptConstructor<&NativeVideo::create>)
        .installOn(target);
}

bool dismissShownVideo(NativeContext* context) {
    AudioEngine* engine = AudioEngine::of(context);
    // Also false when the context has no audio engine.
    return engine && engine->videoStage().dismissShown();
}

void useMedia(NativeContextFactories& factories) {
    // The factory makes an audio engine for the context it is given.
    factories.audioEngine = [](NativeContext& context) -> std::unique_ptr<ContextAudioEngine> {
        return AudioEngine::create(context);
    };
    // registerMediaClasses runs when the Audio group is bound.
    factories.bindingGroups.set(BindingGroup::Audio, &registerMediaClasses);
}

}  // namespace velmo
