#pragma once
// A video's sound: one source of the engine's pool and three queued buffers of 0.1 s that the
// engine's top-up keeps filled from the decoder, as a streamed file's are, with the player's own
// gain on the source. Its position (the played samples plus the source's offset in its queue) is
// the video's clock while the sound lasts.
//
// On a loopback device the engine tops up before each slice it renders, and a top-up waits for
// the decoder to catch up, so a stepped run hears and shows the same at the same frame. On a real
// device the top-up runs once a tick and takes what is decoded; a source that ran dry is started
// again. Main thread only.

#include <AL/al.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "runtime/media/AudioEngine.h"

namespace velmo::platform {
class VideoDecoder;
}

namespace velmo {

class VideoSound final : public AudioFeed {
public:
    // Takes a source from the engine's pool; without one (all in use, no device) the sound is
    // silent and hasSource is false.
    VideoSound(AudioEngine* engine, platform::VideoDecoder* decoder);
    ~VideoSound();
    VideoSound(const VideoSound&) = delete;
    VideoSound& operator=(const VideoSound&) = delete;

    bool hasSource() const { return source != 0; }
    // Plays from `mediaSeconds` with what the decoder gives from now on.
    void start(double mediaSeconds);
    void pause();
    void resume();
    void stop();
    void setGain(float gain);
    // Seconds of the video where the sound is now.
    double position();
    // The decoder's sound is used up and the source has played all of it.
    bool finished();
    // Gives back the source and the buffers (the engine goes first).
    void detach();

    void topUp() override;

private:
    // Fills and queues the free buffers; how many it queued.
    int fillFree();

    AudioEngine* engine;
    platform::VideoDecoder* decoder;
    ALuint source = 0;
    std::array<ALuint, 3> buffers{};
    std::vector<ALuint> freeBuffers;
    std::deque<uint32_t> queuedFrames;  // frames of each queued buffer, in queue order
    std::vector<int16_t> block;
    double startSeconds = 0;
    uint64_t playedFrames = 0;
    bool playing = false;
    bool paused = false;
    float gain = 1;
};

}  // namespace velmo
