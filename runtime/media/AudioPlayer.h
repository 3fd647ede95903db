#pragma once
// One sound of a NativeAudio, played on one source of the engine's pool. A file held whole plays
// from its cache's single buffer; a streamed file plays through three buffers of the player's own
// that its refill thread keeps filled from the file, 0.1 s a buffer. The player keeps its
// position, so a pause can give the source back and the next play continue where it stopped:
// through AL_SEC_OFFSET for a held file, through a seek in the refill thread for a streamed one.
// A player never loops by itself; its NativeAudio restarts it at the end.
//
// Threads: everything runs on the main thread except streamThread. The two share currentTime and
// the flags stopped, timeDirty, timeUpdated, threadExited and endedEarly (atomic), and the
// OpenAL source (OpenAL locks its own state). `mutex` serialises the start of playback with the
// thread's waits. stop wakes the thread and joins it, so no thread outlives its player. On a
// loopback device the engine asks each thread for a top-up before it renders (askTopUp) and waits
// until the thread has gone through its buffers once more (awaitTopUp).

#include <AL/al.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace velmo {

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

    // Loopback: asks the refill thread to go through its buffers once more when the source has
    // used one up (or the thread has not been through them yet); true when it was asked.
    // awaitTopUp then waits until it has (or has ended). Every thread with work is asked before
    // any is awaited, so their passes overlap and the engine sleeps once, not once a stream.
    bool askTopUp();
    void awaitTopUp();
    bool isStreamingNow() const { return streaming && thread.joinable(); }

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
    void startThread(int64_t startFrame);
    void streamThread(StreamSetup setup);
    // Fills a stream buffer; on an OpenAL error makes the buffer again and fills it once more.
    bool fillStreamBuffer(size_t index, ALenum format, const void* data, ALsizei bytes,
                          ALsizei rate, int step);

    std::array<ALuint, 3> streamBuffers{};
    bool streamBuffersMade = false;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::condition_variable toppedUp;
    uint64_t topUpsAsked = 0;  // guarded by mutex
    uint64_t topUpsDone = 0;   // guarded by mutex
    uint64_t topUpAwaited = 0; // guarded by mutex: the pass awaitTopUp waits for
    bool passedOnce = false;   // guarded by mutex: the thread went through its buffers once
    std::atomic<bool> timeDirty{false};
    std::atomic<bool> threadExited{true};
    // Tells the refill thread to end (stop, destroy).
    std::atomic<bool> threadStop{false};
    // The thread ended before it queued anything: a pending position within 3 frames of the end.
    std::atomic<bool> endedEarly{false};
};

}  // namespace velmo
