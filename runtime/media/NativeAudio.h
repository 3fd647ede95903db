#pragma once
// The script class "NativeAudio": one sound of a script, which owns one AudioPlayer of the
// native context's audio engine and reports what happens to it by calling named methods of the
// callback object the script handed over ("onCanplay" ... "onSeeked"). The browser script's
// Audio class and the mini-game adapter are built on it.
//
// Event orders scripts rely on:
//   load, play before the file is ready    "onWaiting"; when ready "onCanplay" and the sound
//                                          starts without "onPlay"
//   play after "onCanplay"                  "onPlay", the sound starts in the same call
//   autoplay                                at "onCanplay": "onPlay" and the start
//   the end                                 "onEnd" in the tick it is seen; with loop the sound
//                                          starts again at once, without further events
//   pause / stop                            "onPause" / "onStop", "onSeeking", "onSeeked",
//                                          "onCanplay"
//   currentTime set                         "onSeeking", ("onWaiting" while playing),
//                                          "onSeeked", ("onCanplay" while playing and ready)
//   a failed decode, onLoadError            "onError"; play does nothing afterwards
//   no free source at a play                "onError" instead of "onPlay", with a WARNING line;
//                                          nothing changes, a later play may find one
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/script/ScriptClass.h"

namespace velmo {

class AudioPlayer;

enum AudioEvent : int {
    kAudioCanplay = 0,
    kAudioEnd = 1,
    kAudioError = 2,
    kAudioTimeUpdate = 3,
    kAudioPlay = 4,
    kAudioPause = 5,
    kAudioStop = 6,
    kAudioWaiting = 7,
    kAudioSeeking = 8,
    kAudioSeeked = 9,
};

// The callback method of each event, in event order.
inline constexpr const char* kAudioCallbackNames[] = {
    "onCanplay", "onEnd",   "onError", "onTimeUpdate", "onPlay",
    "onPause",   "onStop",  "onWaiting", "onSeeking",  "onSeeked",
};

class NativeAudio : public ScriptClass<NativeAudio> {
    VELMO_NATIVE_CLASS(NativeAudio, CoreObject)
    static JSClassRef scriptClass();
    // The script constructor's native.
    static NativeAudio* create();
    ~NativeAudio() override;

    void load(const std::string& src);
    void play();
    void resumePlayback();
    void pause();
    void stop();
    void destroyPlayer();
    void onLoadError();
    void setCallbackObject(CoreObject* holder);
    void setTimeUpdateListening(bool on);

    float getDuration() const;
    float getCurrentTime() const;
    void setCurrentTime(float seconds);
    float getVolume() const;
    void setVolume(float volume);
    bool getAutoplay() const { return autoplay; }
    void setAutoplay(bool on) { autoplay = on; }
    bool getLoop() const { return loop; }
    void setLoop(bool on) { loop = on; }
    bool isPaused() const { return !playing; }
    int32_t getBuffered() const { return 0; }

    // An event for `player` (the engine's, or this object's own); ignored unless it is this
    // object's player.
    void onPlayerEvent(AudioPlayer* player, int index);

    AudioPlayer* getPlayer() const { return player.get(); }
    int32_t getState() const { return state; }
    bool isPlaying() const { return playing; }

private:
    NativeAudio() = default;
    void send(int index) { onPlayerEvent(player.get(), index); }
    void callScript(int index);
    // Takes a source and starts the player at the pending position and volume; "onPlay" first
    // when announced (a play, not a pending play or a loop's restart).
    void start(bool announce);
    void applyVolume(float volume);
    // A play that found every source in use: the script hears "onError" and nothing else changes.
    void reportNoFreeSource();

    ScriptRef<CoreObject> callbackObject;
    std::unique_ptr<AudioPlayer> player;
    bool playPending = false;
    bool autoplay = false;
    bool loop = false;
    bool playing = false;
    int32_t state = 0;
    float pendingTime = 0;
    float pendingVolume = -1;
    int32_t timeUpdateListeners = 0;
};

}  // namespace velmo
