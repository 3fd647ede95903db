#pragma once
// The audio engine: the game's sound files played through OpenAL.
//
// What it keeps: the OpenAL device and context (AudioDevice), a fixed pool of at most 24 sources,
// one decoded file per path (AudioCache, kept for the engine's life unless its load failed),
// every player (AudioPlayer; each script NativeAudio owns one) and its own task list. One engine
// exists per native context; the context's MediaSystem makes it through the start-up factory
// (useMedia), updates it once a tick and pauses and resumes it with the runtime.
//
// Stages of a sound: NativeAudio::load asks preload for the path's cache, which queues a load
// task; the next update decodes the file (a file of at most 1 MiB of 16-bit PCM is held whole in
// one buffer, a longer one keeps three 0.1 s blocks and is streamed); the update after that tells
// the waiting listeners ("onCanplay" or "onError") and starts the players waiting to play. So a
// load in tick n decodes in tick n + 1 and reports in tick n + 2.
//
// What surprises:
// - Decoding runs on the main thread, inside update; only a streamed player's refill thread, on
//   a real device, runs elsewhere. The task list has its own mutex; the flags a refill thread
//   shares are atomic.
// - On a loopback device (the headless host, or no sound card) nothing plays in real time:
//   update renders the mix for the time its clock says has passed, in slices no longer than half
//   a stream block, and before each slice runs every stream's refill itself (there are no refill
//   threads then), so a stepped run never starves a stream and sounds the same on every machine.
// - A failed file is forgotten once its waiters have heard "onError", so a later load (say, after
//   the download finished) tries again.
// - Only files under the work folder, the bundle or the preload folder are opened.
//
// Main thread only, except where AudioPlayer says otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runtime/context/seams/MediaSeam.h"
#include "runtime/core/RuntimeMode.h"
#include "runtime/media/AudioDevice.h"

namespace velmo {

class AudioCache;
class AudioPlayer;
class VideoStage;
class AudioSessionHandler;
class NativeAudio;
class NativeContext;

// Tasks the engine runs in its update, queued from anywhere.
class AudioTaskList {
public:
    using Task = std::function<void()>;
    void push(Task task);
    // Takes the list under the mutex and runs it with the mutex released, in order; tasks queued
    // meanwhile wait for the next run.
    void runAll();
    size_t size();

private:
    std::mutex mutex;
    std::vector<Task> tasks;
};

// A sound the engine tops up besides its players' streams (a video's): before every loopback
// slice, and once an update on a real device. Main thread.
class AudioFeed {
public:
    virtual void topUp() = 0;

protected:
    ~AudioFeed() = default;
};

class AudioEngine final : public ContextAudioEngine {
public:
    static constexpr int kMaxSources = 24;

    // A new engine for the context (null: no context, as in some tests), initialised: the audio
    // session, the device, the context, the sources and the session handler. The device, its
    // context and the sources are made on a worker (creating an OpenAL context zeroes megabytes
    // of fresh memory, a start's worth of page faults), which the engine's first use waits for:
    // `of`, and each operation of the context's media seam.
    static std::unique_ptr<AudioEngine> create(NativeContext& context);
    // The engine of the context's media system, when the media system holds one of ours; its
    // device opened.
    static AudioEngine* of(NativeContext* context);
    ~AudioEngine() override;

    // A new player with volume 1, stopped, for the listener; its paused flag is the engine's.
    AudioPlayer* createPlayer(NativeAudio* listener);
    // The path's cache (made and queued for loading on first use), with the player waiting for
    // the load's result. A null player gives null and loads nothing.
    AudioCache* preload(const std::string& path, AudioPlayer* player);

    void update() override;
    // The video shown over the game, if any (VideoStage).
    bool drawOverlay(GLContext* window) override;
    void pauseAll() override;
    void resumeAll() override;
    // From the session handler: an interruption began (true) or ended (false).
    void onInterruption(bool began);
    // 384 bytes for the engine and 248 per player, as the runtime reports it.
    uint64_t getMemorySize() const;

    // ---- For players and caches --------------------------------------------------------------
    bool hasDevice() const { return device.device() != nullptr; }
    bool isLoopback() const { return device.isLoopback(); }
    bool isPaused() const { return paused; }
    RuntimeMode runtimeMode() const;
    NativeContext& context() const { return nativeContext; }
    AudioTaskList& taskList() { return tasks; }
    // The first free source, marked used; 0 when all are taken or there are none.
    uint32_t takeSource();
    void giveBackSource(uint32_t source);
    AudioCache* findCache(const std::string& path) const;
    void addPlaying(AudioPlayer* player);
    void removePlaying(AudioPlayer* player);
    // The player goes (its destructor).
    void forgetPlayer(AudioPlayer* player);
    // Whether the player is alive (made by this engine and not destroyed since); the serial
    // tells a new player from an old one at the same address.
    bool isLive(const AudioPlayer* player, uint64_t serial) const;
    void addFeed(AudioFeed* feed);
    void removeFeed(AudioFeed* feed);
    // The videos presented over the game in this context.
    VideoStage& videoStage() { return *stage; }
    // Takes a failed cache out of the table and off every player; the caller frees it.
    std::unique_ptr<AudioCache> forgetFailedCache(AudioCache* cache);

    // ---- For tests and diagnostics -----------------------------------------------------------
    AudioDevice& outputDevice() { return device; }
    size_t sourceCount() const { return sourceTotal; }
    size_t freeSourceCount() const;
    size_t cacheCount() const { return caches.size(); }
    size_t playerCount() const { return players.size(); }
    size_t playingCount() const { return playingPlayers.size(); }
    bool isInterrupted() const { return interrupted; }

private:
    explicit AudioEngine(NativeContext& context);
    void init();
    // On the worker: the device, its context made current, the sources.
    void openDevice(const AudioOutputSettings& output);
    // The device for a sound: opened now when its opening was left for the first use, then as
    // finishOpening.
    void awaitDevice();
    // Waits for the worker, once, and logs what it found; opens nothing.
    void finishOpening();
    void setupAudioSession();
    // Loopback: mixes the time passed since the last render, topping up the streams first.
    void renderElapsed();
    void topUpStreams();
    void restartRenderClock();

    bool paused = false;
    bool scriptSoundsInterrupted = false;
    bool interrupted = false;
    NativeContext& nativeContext;
    // Players in the order they were made or began to play, so that events of one tick come in
    // the same order on every run.
    std::vector<AudioPlayer*> players;
    std::vector<AudioPlayer*> playingPlayers;
    std::vector<AudioFeed*> feeds;
    std::unique_ptr<VideoStage> stage;
    AudioTaskList tasks;
    bool sourceZeroSeen = false;
    size_t sourceTotal = 0;
    struct SourceSlot {
        uint32_t id = 0;
        bool used = false;
    };
    SourceSlot sources[kMaxSources];
    std::unordered_map<std::string, std::unique_ptr<AudioCache>> caches;
    std::unique_ptr<AudioSessionHandler> sessionHandler;
    AudioDevice device;
    // Opens the device (openDevice); joined before anything else reads the device or the
    // sources, which only it writes until then.
    std::thread deviceOpening;
    bool deviceDeferred = false;  // opened by the first awaitDevice (openOnFirstUse)
    ALenum sourceFailure = AL_NO_ERROR;  // the first alGenSources error, logged once joined
    uint64_t nextPlayerSerial = 1;
    // The loopback clock: nanoseconds at its start and frames rendered since.
    int64_t renderClockStart = 0;
    uint64_t renderedSinceStart = 0;
    // The device's rendered frames when the streams were last topped up.
    uint64_t framesAtLastTopUp = 0;
};

}  // namespace velmo
