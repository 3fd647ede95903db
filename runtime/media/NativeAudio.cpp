/*
 * Drives one AudioPlayer for a script and turns what happens to it into the script's callbacks.
 * load makes the player and asks the engine's cache for the file. play either starts the sound at
 * once or, before onCanplay, marks the play pending. onPlayerEvent is fed by the engine and by
 * this object's own send, and it starts pending, autoplay and looping sounds. In this file every
 * start goes through start, which takes a source and applies the position and volume kept in
 * pendingTime and pendingVolume while no source was held.
 */
#include "runtime/media/NativeAudio.h"

#include "runtime/context/NativeContext.h"
#include "runtime/context/Seams.h"
#include "runtime/core/Logger.h"
#include "runtime/media/AudioCache.h"
#include "runtime/media/AudioEngine.h"
#include "runtime/media/AudioPlayer.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

namespace {

// NativeAudio's states.
constexpr int32_t kStateNone = 0;
constexpr int32_t kStateCanPlay = 2;
constexpr int32_t kStateError = 3;

}  // namespace

NativeAudio* NativeAudio::create() {
    return new NativeAudio();
}

NativeAudio::~NativeAudio() = default;

// ---- Events -------------------------------------------------------------------------------------

void NativeAudio::callScript(int index) {
    if (callbackObject)
        callScriptMethod(callbackObject.get(), kScriptUndefined, kAudioCallbackNames[index], 0, nullptr);
}

void NativeAudio::onPlayerEvent(AudioPlayer* from, int index) {
    // Events from an earlier, replaced player and indexes outside the callback table are dropped.
    if (from != player.get() || index < 0 || index > kAudioSeeked)
        return;
    // A script handler may drop the last reference to this object.
    ObjectRef<NativeAudio> hold(this);
    if (index == kAudioTimeUpdate) {
        // The counter lets listeners come and go: two registrations and one removal leave 1, so
        // updates still reach the script, though none while paused.
        if (timeUpdateListeners >= 1 && playing)
            callScript(index);
        return;
    }
    if (index == kAudioEnd) {
        // playing is cleared before the handler runs, so a play from within onEnd starts the sound
        // itself, and the loop restart below then finds playing set and does nothing.
        playing = false;
        callScript(index);
        if (loop)
            resumePlayback();
        return;
    }
    // Set before the handler runs, so a play made from onError already finds the error state and
    // returns.
    if (index == kAudioError)
        state = kStateError;
    callScript(index);
    if (index == kAudioCanplay) {
        // Set after the handler. A play made inside onCanplay still finds the file not ready and
        // marks itself pending. Unless autoplay is set, resumePlayback below then starts it
        // without onPlay.
        state = kStateCanPlay;
        if (autoplay)
            play();
        else if (playPending)
            resumePlayback();
    }
}

void NativeAudio::reportNoFreeSource() {
    VELMO_LOGW("Audio:no free source");
    playing = false;
    playPending = false;
    // Only the script hears of it: the file is fine, and a later play may find a source.
    ObjectRef<NativeAudio> hold(this);
    callScript(kAudioError);
}

// ---- Operations ---------------------------------------------------------------------------------

void NativeAudio::load(const std::string& src) {
    if (player) {
        player.reset();
        // A new load drops the old player and starts over as not ready and not playing.
        playPending = false;
        state = kStateNone;
        playing = false;
    }
    NativeContext* context = NativeContext::current();
    AudioEngine* engine = AudioEngine::of(context);
    if (!engine)
        return;
    player.reset(engine->createPlayer(this));
    std::string path = src;
    if (context->getMode() == RuntimeMode::MiniGamePage) {
        // A path into an opened package is copied out to disk first; any other stays as given.
        std::string local = seams::fileSystem().resolveLocalPath(src);
        if (!local.empty())
            path = local;
    }
    player->path = path;
    player->cache = engine->preload(path, player.get());
    player->stopped = false;
}

void NativeAudio::play() {
    if (playing || !player || !player->engine)
        return;
    // In the mini-game mode, a play while the engine is paused is ignored rather than kept
    // pending.
    if (player->engine->runtimeMode() == RuntimeMode::MiniGame && player->engine->isPaused())
        return;
    if (state == kStateError)
        return;
    if (state != kStateCanPlay) {
        send(kAudioWaiting);
        playPending = true;
        return;
    }
    start(true);
}

void NativeAudio::resumePlayback() {
    if (playing || !player)
        return;
    start(false);
}

void NativeAudio::start(bool announce) {
    // The source is taken before "onPlay" is promised.
    if (!player->reserveSource()) {
        reportNoFreeSource();
        return;
    }
    if (announce) {
        AudioPlayer* started = player.get();
        send(kAudioPlay);
        if (player.get() != started)
            return;  // the handler destroyed or replaced the player
    }
    playing = true;
    // Applies a position kept by pause or set while there was no player. It is then zeroed, so a
    // later start begins at 0 unless a position is set again.
    player->setCurrentTime(pendingTime);
    pendingTime = 0;
    // A volume set before the load applies at the first start, also one that waited for
    // "onCanplay".
    if (pendingVolume >= 0) {
        applyVolume(pendingVolume);
        pendingVolume = -1;
    }
    player->play(false);
}

void NativeAudio::pause() {
    if (!playing)
        return;
    playing = false;
    playPending = false;
    if (player) {
        // The position is kept here so the next start resumes from it through setCurrentTime.
        pendingTime = player->getCurrentTime();
        player->pause(false);
    } else {
        pendingTime = 0;
    }
    send(kAudioPause);
}

void NativeAudio::stop() {
    if (!playing)
        return;
    playing = false;
    playPending = false;
    if (player) {
        if (!player->checkFinished())
            player->pause(false);
        else
            player->retire();  // it ended in this tick, before the update collected it
    }
    send(kAudioStop);
    // The seek events run with playing already false, so they carry no onWaiting or onCanplay; the
    // onCanplay below follows them.
    setCurrentTime(0);
    pendingTime = 0;
    send(kAudioCanplay);
}

void NativeAudio::setCurrentTime(float seconds) {
    if (!player) {
        pendingTime = seconds;
        return;
    }
    send(kAudioSeeking);
    if (playing)
        send(kAudioWaiting);
    // When the player cannot take the position at once, it is kept for the next start.
    if (!player->setCurrentTime(seconds))
        pendingTime = seconds;
    send(kAudioSeeked);
    if (playing && state == kStateCanPlay)
        send(kAudioCanplay);
}

float NativeAudio::getCurrentTime() const {
    return player ? player->getCurrentTime() : 0;
}

float NativeAudio::getDuration() const {
    if (!player)
        return 0;
    const AudioCache* cache = player->cache;
    // A player without its cache looks it up by path; the duration is 0 when the engine has none.
    if (!cache && player->engine)
        cache = player->engine->findCache(player->path);
    return cache ? cache->duration : 0;
}

void NativeAudio::setVolume(float volume) {
    if (!player) {
        pendingVolume = volume;
        return;
    }
    applyVolume(volume);
    // A volume set through the player is not overridden by one set before the load.
    pendingVolume = -1;
}

void NativeAudio::applyVolume(float volume) {
    player->volume = volume;
    // Without a ready source only the player's field changes; the OpenAL gain is set only on a
    // source it holds.
    if (player->ready && player->source)
        alSourcef(player->source, AL_GAIN, volume);
}

float NativeAudio::getVolume() const {
    return player ? player->volume : 1;
}

void NativeAudio::destroyPlayer() {
    if (!player)
        return;
    // Dropping the callback object first means any event sent after this reaches no script.
    callbackObject = nullptr;
    player.reset();
}

void NativeAudio::onLoadError() {
    state = kStateError;
    send(kAudioError);
}

void NativeAudio::setCallbackObject(CoreObject* holder) {
    callbackObject = holder;
}

void NativeAudio::setTimeUpdateListening(bool on) {
    timeUpdateListeners += on ? 1 : -1;
}

}  // namespace velmo
