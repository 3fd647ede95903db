#pragma once
// Stands for AVPlayer with its current AVPlayerItem: one item (a VideoDecoder) at a time, the
// clock, the sound on a source of the engine's pool, and the picture that is due.
//
// The clock is the sound's position while the item has sound on a source; else, and after the
// sound ended, Clock::current() from where it stood. The stage advances playing players once an
// update, after the engine rendered its sound: the picture due at the clock's time is taken, and
// the end is seen when the item is used up and the clock has passed its last picture.
//
// Notices about the item (ready, failed, failed to play to the end, played to the end) reach the
// observer on the main thread through MainQueue, and never once the item was replaced or the
// player is gone. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/video/VideoDecoder.h"

namespace velmo {

class AudioEngine;
class VideoSound;
class VideoStage;

class VideoPlayer {
public:
    enum class Notice { Ready, Failed, FailedToPlayToEnd, PlayedToEnd };
    using Observer = std::function<void(Notice)>;

    // The engine gives the sound source and the stage that advances it; null plays silent and
    // is never advanced.
    explicit VideoPlayer(AudioEngine* engine);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Opens the file as the new item (the old one goes, with whatever it had yet to say); paused
    // at 0.
    void replaceItem(const std::string& path);
    // Who hears the item's notices; null stops them.
    void setObserver(Observer value) { observer = std::move(value); }
    bool hasItem() const { return item != nullptr; }

    void play();
    void pause();
    bool isPlaying() const { return playing; }
    // Seconds, from the key picture before the target decoding forward to it.
    void seek(double seconds);
    double currentTime();
    // The item's length in seconds; 0 until it is ready.
    double duration() const;
    // The player's own gain on its source (1 until set).
    void setVolume(float volume);
    float getVolume() const { return volume; }

    // ---- For the stage ----------------------------------------------------------------------
    // The stage of the player's engine; null without one (or once the engine went).
    VideoStage* stage() const;
    void advance();
    // The picture taken since the last call, or null.
    const platform::VideoPicture* takeFreshPicture();
    // The runtime pauses and resumes.
    void suspend();
    void unsuspend();
    // The engine goes: the sound gives its source back and the player goes on silent.
    void detach();

private:
    void onItemEvent(platform::VideoDecoder::Event event);
    void notify(Notice notice);
    void startClock();
    int waitMillis() const;
    int64_t nowNanos() const;

    AudioEngine* engine;
    Observer observer;
    std::unique_ptr<platform::VideoDecoder> item;
    std::unique_ptr<VideoSound> sound;
    // Tells posted notices whether this player and its item are still there.
    std::shared_ptr<uint64_t> itemSerial;
    bool ready = false;
    bool playing = false;
    bool suspended = false;
    // The sound is paused where the clock stands, so a play resumes it instead of starting anew.
    bool soundPrimed = false;
    bool soundClock = false;
    double anchorSeconds = 0;
    int64_t anchorNanos = 0;
    double shownUntil = 0;
    float volume = 1;
    platform::VideoPicture picture;
    bool fresh = false;
};

}  // namespace velmo
