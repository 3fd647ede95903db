#pragma once
// One sound file of the audio engine, decoded once: held whole in one OpenAL buffer when its
// 16-bit PCM is at most 1 MiB, otherwise described by its format and first three 0.1 s blocks,
// from which each player's refill streams the rest. Players wait on it for the load's
// result (loadWaiters: their listeners hear "onCanplay" or "onError") or to start playing
// (playWaiters). Sizes are 64-bit: a header that claims a huge length streams instead of
// overflowing. Main thread; a refill thread reads the format fields, which never change after
// the load.

#include <AL/al.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioFileReader.h"

namespace velmo {

// A stream block holds 0.1 s, and the position a streamed player reports moves by that much.
constexpr double kStreamBlockSeconds = 0.1;

class AudioEngine;
class AudioPlayer;

enum class AudioCacheState : uint32_t { New = 0, Loading = 1, Ready = 2, Failed = 3 };

class AudioCache {
public:
    // Files of at most this much PCM are held whole.
    static constexpr uint64_t kMaxHeldBytes = 1048576;
    static constexpr ALuint kNoBuffer = 0xFFFFFFFF;

    // `path` is the full path of the file.
    AudioCache(AudioEngine* engine, std::string path);
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // Decodes the file (a task of the engine's list); ends ready or failed, with the callbacks
    // scheduled.
    void load();
    void addPlayCallback(AudioPlayer* player);
    void addLoadCallback(AudioPlayer* player);
    // Queues invokeCallbacks once.
    void scheduleCallbacks();
    // Starts the waiting players (ready), then tells the waiting listeners; a failed cache is
    // forgotten by the engine first and freed when this returns.
    void invokeCallbacks();
    void removeWaiter(AudioPlayer* player);

    bool isReady() const { return state == AudioCacheState::Ready; }
    bool isStreamed() const { return framesPerStreamBlock != 0; }

    AudioEngine* engine;
    bool callbacksScheduled = false;
    AudioCacheState state = AudioCacheState::New;
    ALenum alFormat = 0;
    int32_t sampleRate = 0;
    ALuint alBuffer = kNoBuffer;
    std::array<std::vector<uint8_t>, 3> streamBlocks;
    std::array<uint32_t, 3> streamBlockBytes{};
    uint32_t framesPerStreamBlock = 0;
    std::string path;
    bool loaded = false;
    uint64_t pcmBytes = 0;
    float duration = 0;
    uint32_t bytesPerFrame = 0;
    platform::AudioStreamFormat outputFormat;
    std::vector<AudioPlayer*> playWaiters;
    std::vector<AudioPlayer*> loadWaiters;

private:
    bool loadHeld(platform::AudioFileReader& reader, uint64_t frames);
    bool loadStreamed(platform::AudioFileReader& reader);
};

}  // namespace velmo
