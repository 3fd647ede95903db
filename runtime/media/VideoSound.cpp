/*
 * Streams a decoder's PCM into an OpenAL source through three rotating buffers. start primes and
 * plays them, and topUp unqueues the processed ones, adds their frame counts to playedFrames and
 * refills them. position turns playedFrames plus the source's sample offset into media seconds.
 * freeBuffers holds the buffers ready to fill, and queuedFrames holds the frame count of each
 * queued buffer. The feed is registered with the engine only once a source and buffers exist, and
 * detach, also run by the destructor, gives both back.
 */
#include "runtime/media/VideoSound.h"

#include "platform/video/VideoDecoder.h"
#include "runtime/core/Logger.h"

namespace velmo {

namespace {

using platform::VideoDecoder;

// A block of a tenth of a second at the decoder's rate, which is the most any buffer holds.
constexpr uint32_t kBlockFrames = VideoDecoder::kSoundRate / 10;
// A top-up on a loopback device waits this long at most for the decoder.
constexpr int kSoundLoopbackWaitMillis = 2000;

}  // namespace

VideoSound::VideoSound(AudioEngine* engine, VideoDecoder* decoder) : engine(engine), decoder(decoder) {
    // No engine, no device or a paused engine leaves source at 0, so the AL calls in the other
    // methods are skipped and hasSource is false.
    if (!engine || !engine->hasDevice() || engine->isPaused())
        return;
    source = engine->takeSource();
    if (!source)
        return;
    // Clears any earlier error so the check below reflects only alGenBuffers.
    alGetError();
    alGenBuffers(ALsizei(buffers.size()), buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        VELMO_LOGE("Audio:video alGenBuffers FAILED");
        // On failure the source goes back to the pool and the feed is never added, so the sound
        // stays silent with hasSource false.
        engine->giveBackSource(source);
        source = 0;
        buffers = {};
        return;
    }
    // Interleaved samples: frames times channels.
    block.resize(size_t(kBlockFrames) * VideoDecoder::kSoundChannels);
    engine->addFeed(this);
}

VideoSound::~VideoSound() {
    detach();
}

void VideoSound::detach() {
    // A null engine means the sound is already detached, so a second detach, or the destructor
    // after detach, does nothing.
    if (!engine)
        return;
    if (source) {
        stop();
        alDeleteBuffers(ALsizei(buffers.size()), buffers.data());
        engine->giveBackSource(source);
        source = 0;
    }
    engine->removeFeed(this);
    engine = nullptr;
}

void VideoSound::start(double mediaSeconds) {
    // Stopping first empties the queue and returns all three buffers to freeBuffers, so every
    // start refills from scratch.
    stop();
    startSeconds = mediaSeconds;
    playedFrames = 0;
    playing = true;
    paused = false;
    if (!source)
        return;
    alSourcef(source, AL_GAIN, gain);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    // The source plays only when at least one block was decoded. Otherwise topUp starts it once
    // data arrives.
    if (fillFree() > 0)
        alSourcePlay(source);
}

void VideoSound::stop() {
    playing = false;
    if (!source)
        return;
    alSourceStop(source);
    // Detaching every buffer from the stopped source lets them all be refilled and queued again.
    alSourcei(source, AL_BUFFER, 0);
    queuedFrames.clear();
    freeBuffers.assign(buffers.begin(), buffers.end());
}

void VideoSound::pause() {
    if (!playing || paused)
        return;
    paused = true;
    if (source)
        alSourcePause(source);
}

void VideoSound::resume() {
    if (!playing || !paused)
        return;
    paused = false;
    // A source with nothing queued is left for topUp to start.
    if (source && !queuedFrames.empty())
        alSourcePlay(source);
}

void VideoSound::setGain(float value) {
    gain = value;
    if (source)
        alSourcef(source, AL_GAIN, gain);
}

int VideoSound::fillFree() {
    const bool loopback = engine && engine->isLoopback();
    int queued = 0;
    while (!freeBuffers.empty()) {
        // On a loopback device each read may wait up to 2000 ms for the decoder. Elsewhere it
        // returns what is ready, and 0 frames ends the fill.
        size_t frames = decoder->readSound(block.data(), kBlockFrames, loopback ? kSoundLoopbackWaitMillis : 0);
        if (frames == 0)
            break;
        ALuint buffer = freeBuffers.back();
        freeBuffers.pop_back();
        // The byte size is frames × channels × 2 bytes of 16-bit samples.
        alBufferData(buffer, AL_FORMAT_STEREO16, block.data(),
                     ALsizei(frames * VideoDecoder::kSoundChannels * sizeof(int16_t)), VideoDecoder::kSoundRate);
        alSourceQueueBuffers(source, 1, &buffer);
        queuedFrames.push_back(uint32_t(frames));
        ++queued;
    }
    return queued;
}

void VideoSound::topUp() {
    if (!source || !playing || paused || !engine || engine->isPaused())
        return;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Processed buffers leave the queue in order, so the front count belongs to each buffer
    // unqueued here.
    for (; processed > 0 && !queuedFrames.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        playedFrames += queuedFrames.front();
        queuedFrames.pop_front();
        freeBuffers.push_back(buffer);
    }
    // With nothing queued and nothing decoded, the source is left as it is.
    if (fillFree() == 0 && queuedFrames.empty())
        return;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // Ran dry before the refill (a slow decoder on a real device): on again.
    if (state != AL_PLAYING)
        alSourcePlay(source);
}

double VideoSound::position() {
    uint64_t frames = playedFrames;
    if (source && !queuedFrames.empty()) {
        ALint state = AL_INITIAL, offset = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // A stopped source has played its whole queue even though those buffers are still counted
        // as queued, so all of them are added.
        if (state == AL_STOPPED) {
            for (uint32_t queued : queuedFrames)
                frames += queued;
        } else {
            alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
            // For example, one second of played frames plus an offset of a tenth of a second's
            // frames, from a start at 5 s, reads 6.1 s.
            frames += uint64_t(offset > 0 ? offset : 0);
        }
    }
    return startSeconds + double(frames) / VideoDecoder::kSoundRate;
}

bool VideoSound::finished() {
    if (!source)
        return true;
    if (!decoder->soundDrained())
        return false;
    if (queuedFrames.empty())
        return true;
    ALint state = AL_INITIAL, processed = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // A source that stopped before processing every queued buffer is not yet finished.
    return state == AL_STOPPED && size_t(processed) >= queuedFrames.size();
}

}  // namespace velmo
