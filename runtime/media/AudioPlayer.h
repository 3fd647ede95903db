#pragma once
// One sound of a NativeAudio, played on one source of the engine's pool. A file held whole plays
// from its cache's single buffer; a streamed file plays through three buffers of the player's own
// that its refill keeps filled from the file, 0.1 s a buffer. The player keeps its position, so a
// pause can give the source back and the next play continue where it stopped: through
// AL_SEC_OFFSET for a held file, through a seek in the refill for a streamed one. A player never
// loops by itself; its NativeAudio restarts it at the end.
//
// The refill. On a real device the sound plays in real time, and the player's refill thread looks
// at its buffers every 75 ms. On a loopback device nothing plays between the engine's renders, so
// no thread is needed: the engine runs the refill itself on the main thread before each slice it
// renders (refillNow), with the same OpenAL calls in the same order a thread would make, and a
// stepped run sounds the same on every machine without waking and waiting for a thread a slice.
//
// Threads: on a real device everything runs on the main thread except the refill thread. The two
// share currentTime and the flags stopped, timeDirty, timeUpdated and endedEarly (atomic), and
// the OpenAL source (OpenAL locks its own state). stop wakes the thread and joins it, so no thread
// outlives its player.

#include <AL/al.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velmo {

namespace platform {
class AudioFileReader;
}

class AudioCache;
class AudioEngine;
class NativeAudio;

class AudioPlayer {
public:
    AudioPlayer(AudioEngine* engine, NativeAudio* listener, bool paused, uint64_t serial);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts or resumes playback (resuming: from the engine's resumeAll, the kept position applies).
    void play(bool resuming);
    // Starts the source once the file is ready; false (logged) when it cannot.
    bool startPlayback();
    // startPlayback for a player the cache starts when its load ends: a failed start gives the
    // source back instead of holding it for nothing.
    void startWaitingPlayback();
    // The sound is over without the engine's update collecting it (it ended and the script
    // stopped it first, its start failed, or its file failed): the source goes back and the
    // player leaves the engine's playing players.
    void retire();
    // Keeps the position and gives the source back; keep leaves the player among the engine's
    // playing players (the engine's own pause).
    void pause(bool keep);
    void releaseSource();
    // The sound came to its end (the engine's update): releaseSource, but a streamed file stays
    // open, so that a loop's restart in the same update reads on from it instead of opening and
    // parsing the file again. closeSpareReader, once the update's events are told, closes it if
    // no restart took it.
    void finish();
    void closeSpareReader() { spareReader.reset(); }
    void stop();
    // Gives back every OpenAL object the player holds.
    void destroy();
    float getCurrentTime();
    // True when the new position is in effect at once.
    bool setCurrentTime(float seconds);
    // Whether the sound has come to its end since it started (true without a source).
    bool checkFinished();

    // Takes a source before anything is promised to scripts; true when the player holds one, or
    // needs none now because the engine is paused. False: all sources are in use, or there is no
    // device.
    bool reserveSource();

    // Loopback: one pass of the refill (its start first, the first time), run by the engine
    // before it renders.
    void refillNow();
    // A streamed sound whose refill has not ended.
    bool isStreamingNow() const { return streaming && refill && !refillEnded; }
    // Its refill has run its start: until the next render, another pass would find nothing played.
    bool refillBegun() const;

    // ---- State, as the engine, the cache and NativeAudio read it ------------------------------
    AudioCache* cache = nullptr;
    float volume = 1;
    std::atomic<bool> stopped{true};
    bool ready = false;
    bool paused = false;
    std::atomic<bool> timeUpdated{false};
    ALuint source = 0;
    std::atomic<float> currentTime{0};
    bool streaming = false;
    std::string path;
    NativeAudio* listener;
    AudioEngine* engine;
    const uint64_t serial;

private:
    struct StreamSetup;
    struct Refill;
    void startRefill(int64_t startFrame);
    // Opens the file and, for a start at a kept position, fills and queues the three buffers and
    // plays. False when the stream is over before anything was queued.
    bool beginRefill(Refill& r);
    // Refills the buffers the source has played; true when the stream has come to its end.
    // `playing` tells whether the source was seen playing on (it had buffers left, or it played
    // on when asked).
    bool refillPass(Refill& r, bool& playing);
    // Loopback: the source plays on at least until the device has rendered this many frames
    // (0: not known).
    void surelyPlaysUntil(uint64_t renderedFrames);
    // The stream is over (its end, a stop): tells the update when nothing was ever queued.
    void endRefill(const Refill& r);
    // Ends the refill (joining its thread) and hands back its file's reader.
    std::unique_ptr<platform::AudioFileReader> stopRefill();
    void refillThread();
    // Fills a stream buffer; on an OpenAL error makes the buffer again and fills it once more.
    bool fillStreamBuffer(size_t index, ALenum format, const void* data, ALsizei bytes,
                          ALsizei rate, int step);

    std::array<ALuint, 3> streamBuffers{};
    bool streamBuffersMade = false;
    // The refill of the stream playing now; on a real device its thread owns it while it runs.
    std::unique_ptr<Refill> refill;
    // The reader of a stream that came to its end (finish), for the next refill of the same file.
    std::unique_ptr<platform::AudioFileReader> spareReader;
    bool refillEnded = false;  // loopback: the refill ended (main thread only)
    // Loopback, main thread: until the device has rendered this many frames the source surely
    // plays, so checkFinished need not ask OpenAL (only a render moves a source to its end).
    uint64_t surelyPlayingBefore = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::atomic<bool> timeDirty{false};
    // Tells the refill thread to end (stop, destroy).
    std::atomic<bool> threadStop{false};
    // The refill ended before it queued anything: a pending position within 3 frames of the end.
    std::atomic<bool> endedEarly{false};
};

}  // namespace velmo
