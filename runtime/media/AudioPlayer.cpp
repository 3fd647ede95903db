#include "runtime/media/AudioPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "platform/audio/AudioFileReader.h"
#include "runtime/core/Logger.h"
#include "runtime/media/AudioCache.h"
#include "runtime/media/AudioEngine.h"

namespace velmo {

namespace {

// Steps of a start and of the refill thread, named in their OpenAL error lines.
enum ErrorStep : int {
    kStepSourceBuffer = 147,
    kStepSourcePitch = 148,
    kStepSourceGain = 149,
    kStepSourceLooping = 150,
    kStepFillAtStart = 175,
    kStepRefillAtStart = 183,
    kStepQueueAtStart = 199,
    kStepRewind = 207,
    kStepBeforePlay = 228,
    kStepFillInThread = 316,
};

// Logs a pending OpenAL error of the step; true when there was one.
bool failedAt(int step) {
    ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return false;
    VELMO_LOGE("AP:%d alError 0x%04X", step, error);
    return true;
}

// How close two positions must be to count as one (seconds).
constexpr float kSameTime = 1e-7f;
// A streamed player reports its position when it moved more than this since it last did.
constexpr float kTimeUpdateStep = 0.3f;
// The refill thread looks at its buffers this often.
constexpr auto kRefillWait = std::chrono::milliseconds(75);

}  // namespace

// What the refill needs of the cache, copied at the start: the cache is not read from the refill
// thread afterwards.
struct AudioPlayer::StreamSetup {
    std::string path;
    platform::AudioStreamFormat format;
    ALenum alFormat;
    int32_t sampleRate;
    uint32_t framesPerBlock;
    uint32_t bytesPerFrame;
    float duration;
    ALuint source;
    int64_t startFrame;
};

// A stream's refill: its setup, the file it reads and where it stands.
struct AudioPlayer::Refill {
    explicit Refill(StreamSetup from) : setup(std::move(from)), queued(setup.startFrame != 0) {}

    StreamSetup setup;
    // Reads in place: the frames go from the reader's window (or its decoded block) straight into
    // the OpenAL buffer, OpenAL's copy being the only one.
    std::unique_ptr<platform::AudioFileReader> reader;
    // The source has the stream's buffers (the start queued them, or the refill did).
    bool queued;
    bool begun = false;
    float lastReported = 0;
};

AudioPlayer::AudioPlayer(AudioEngine* engine, NativeAudio* listener, bool paused, uint64_t serial)
    : paused(paused), listener(listener), engine(engine), serial(serial) {}

AudioPlayer::~AudioPlayer() {
    if (engine) {
        destroy();
        engine->forgetPlayer(this);
    } else {
        stopRefill();
    }
}

// ---- Playing ------------------------------------------------------------------------------------

bool AudioPlayer::reserveSource() {
    if (!engine)
        return false;
    if (engine->isPaused() || source)
        return true;
    if (!engine->hasDevice())
        return false;
    source = engine->takeSource();
    return source != 0;
}

void AudioPlayer::play(bool resuming) {
    if (!engine || !engine->hasDevice())
        return;
    paused = engine->isPaused();
    stopped = false;
    if (engine->isPaused()) {
        engine->addPlaying(this);
        return;
    }
    if (!source) {
        source = engine->takeSource();
        if (!source)
            return;
    }
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        VELMO_LOGE("Audio:play. Error code : %x.", error);
    if (!cache) {
        cache = engine->findCache(path);
        if (!cache) {
            releaseSource();
            return;
        }
    }
    if (resuming)
        timeDirty = true;
    else
        engine->addPlaying(this);
    if (!cache->isReady()) {
        cache->addPlayCallback(this);
        return;
    }
    if (!startPlayback())
        retire();
}

void AudioPlayer::startWaitingPlayback() {
    if (!startPlayback())
        retire();
}

void AudioPlayer::retire() {
    releaseSource();
    if (engine)
        engine->removePlaying(this);
}

bool AudioPlayer::fillStreamBuffer(size_t index, ALenum format, const void* data, ALsizei bytes,
                                   ALsizei rate, int step) {
    alBufferData(streamBuffers[index], format, data, bytes, rate);
    if (!failedAt(step))
        return true;
    alDeleteBuffers(1, &streamBuffers[index]);
    alGenBuffers(1, &streamBuffers[index]);
    alBufferData(streamBuffers[index], format, data, bytes, rate);
    return !failedAt(step);
}

bool AudioPlayer::startPlayback() {
    if (!cache || !cache->isReady()) {
        VELMO_LOGE("alBuffer isn't ready for playing!");
        return false;
    }
    if (!source)
        return false;
    alSourcei(source, AL_BUFFER, 0);
    failedAt(kStepSourceBuffer);
    alSourcef(source, AL_PITCH, 1.0f);
    failedAt(kStepSourcePitch);
    alSourcef(source, AL_GAIN, volume);
    failedAt(kStepSourceGain);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    failedAt(kStepSourceLooping);

    int64_t startFrame = 0;
    if (!cache->isStreamed()) {
        streaming = false;
    } else {
        if (!streamBuffersMade) {
            alGenBuffers(3, streamBuffers.data());
            streamBuffersMade = true;
        }
        if (!timeDirty) {
            ALenum error = alGetError();
            if (error != AL_NO_ERROR) {
                VELMO_LOGE("Audio:alGenBuffers error code:%x", error);
                return false;
            }
            for (size_t i = 0; i < streamBuffers.size(); ++i) {
                alBufferData(streamBuffers[i], cache->alFormat, cache->streamBlocks[i].data(),
                             ALsizei(cache->streamBlockBytes[i]), cache->sampleRate);
                if (failedAt(kStepFillAtStart) &&
                    !fillStreamBuffer(i, cache->alFormat, cache->streamBlocks[i].data(),
                                      ALsizei(cache->streamBlockBytes[i]), cache->sampleRate,
                                      kStepRefillAtStart))
                    return false;
            }
            // Reading goes on exactly after the three blocks the cache holds.
            startFrame = 3 * int64_t(cache->framesPerStreamBlock);
        }
        streaming = true;
    }

    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!streaming) {
            alSourcei(source, AL_BUFFER, ALint(cache->alBuffer));
            float from = 0;
            if (timeDirty) {
                timeDirty = false;
                from = currentTime;
                if (from - cache->duration >= -kSameTime) {
                    VELMO_LOGE("Audio:time >= duration, time:%.2f", from);
                    return false;
                }
                alSourcef(source, AL_SEC_OFFSET, from);
                ALenum error = alGetError();
                if (error != AL_NO_ERROR) {
                    VELMO_LOGE("Audio:Set AL_SEC_OFFSET error code:%x", error);
                    return false;
                }
            }
            alSourcePlay(source);
            // A held sound cannot end before its buffer has played from where it starts: less a
            // margin for OpenAL's stepping through it at another rate than the device's.
            double seconds = (double(cache->duration) - from) * (1 - 1e-3);
            surelyPlaysUntil(uint64_t(std::max(0.0, seconds * AudioDevice::kLoopbackRate - 64)));
        } else if (startFrame == 0) {
            ALint state = AL_INITIAL;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                alSourceRewind(source);
                failedAt(kStepRewind);
            }
            startRefill(0);
        } else {
            alSourceQueueBuffers(source, 3, streamBuffers.data());
            failedAt(kStepQueueAtStart);
            startRefill(startFrame);
            alSourcePlay(source);
        }
    }
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        VELMO_LOGE("Audio:alSourcePlay error code:%x", error);
        return false;
    }
    ready = true;
    return true;
}

// ---- Pausing and stopping -----------------------------------------------------------------------

void AudioPlayer::pause(bool keep) {
    paused = keep;
    if (source) {
        if (cache && cache->loaded)
            currentTime = getCurrentTime();
        releaseSource();
    }
    // A player that was waiting for a source or its file stops waiting too.
    if (!keep && engine)
        engine->removePlaying(this);
}

void AudioPlayer::releaseSource() {
    if (!source)
        return;
    alGetError();
    alSourcei(source, AL_LOOPING, AL_FALSE);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        VELMO_LOGE("Audio:audio id = %p, error = %x", static_cast<void*>(this), error);
    stop();
    if (engine)
        engine->giveBackSource(source);
    source = 0;
}

void AudioPlayer::finish() {
    std::unique_ptr<platform::AudioFileReader> reader = stopRefill();
    releaseSource();
    spareReader = std::move(reader);
}

void AudioPlayer::stop() {
    stopped = true;
    surelyPlayingBefore = 0;
    stopRefill();
    if (source) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        failedAt(kStepSourceBuffer);
    }
    if (cache)
        cache->removeWaiter(this);
    cache = nullptr;
    ready = false;
}

void AudioPlayer::destroy() {
    releaseSource();
    stop();
    spareReader.reset();
    if (streamBuffersMade) {
        alDeleteBuffers(3, streamBuffers.data());
        streamBuffersMade = false;
    }
}

// ---- Position -----------------------------------------------------------------------------------

float AudioPlayer::getCurrentTime() {
    if (ready && !streaming && source) {
        ALfloat offset = 0;
        alGetSourcef(source, AL_SEC_OFFSET, &offset);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            VELMO_LOGE("Audio:AP Get AL_SEC_OFFSET error code:%x", error);
        return offset;
    }
    return currentTime;
}

bool AudioPlayer::setCurrentTime(float seconds) {
    float t = std::max(seconds, 0.0f);
    if (!ready) {
        currentTime = t;
        if (t > kSameTime)
            timeDirty = true;
        return false;
    }
    if (std::fabs(t - currentTime) > kSameTime) {
        currentTime = t;
        timeDirty = true;
    }
    if (streaming || !source)
        return true;
    // The source moves to another position: where it ends is not known any more.
    surelyPlayingBefore = 0;
    float duration = cache ? cache->duration : 0;
    if (t <= duration) {
        alSourcef(source, AL_SEC_OFFSET, t);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            VELMO_LOGE("Audio:AP Set AL_SEC_OFFSET error code:%x", error);
            return false;
        }
        return true;
    }
    VELMO_LOGE("Audio:AP time > duration, time:%.2f", t);
    alSourcef(source, AL_SEC_OFFSET, duration);
    return false;
}

bool AudioPlayer::checkFinished() {
    if (!source)
        return true;
    if (ready && endedEarly.exchange(false)) {
        ready = false;
        currentTime = 0;
        return true;
    }
    if (surelyPlayingBefore && engine && engine->outputDevice().renderedFrames() < surelyPlayingBefore)
        return false;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (ready && state == AL_STOPPED) {
        ready = false;
        currentTime = 0;
        return true;
    }
    return false;
}

// ---- The refill ---------------------------------------------------------------------------------

// Called with `mutex` held, after any earlier refill has been stopped.
void AudioPlayer::startRefill(int64_t startFrame) {
    StreamSetup setup{cache->path,
                      cache->outputFormat,
                      cache->alFormat,
                      cache->sampleRate,
                      cache->framesPerStreamBlock,
                      cache->bytesPerFrame,
                      cache->duration,
                      source,
                      startFrame};
    threadStop = false;
    endedEarly = false;
    refillEnded = false;
    refill = std::make_unique<Refill>(std::move(setup));
    // The player plays one file: a reader kept from its last end reads it on.
    refill->reader = std::move(spareReader);
    // On a loopback device the engine runs the refill itself, when it renders.
    if (!engine || !engine->isLoopback())
        thread = std::thread(&AudioPlayer::refillThread, this);
}

std::unique_ptr<platform::AudioFileReader> AudioPlayer::stopRefill() {
    if (thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            threadStop = true;
        }
        wakeUp.notify_all();
        thread.join();
    }
    std::unique_ptr<platform::AudioFileReader> reader;
    if (refill)
        reader = std::move(refill->reader);
    refill.reset();
    refillEnded = false;
    return reader;
}

bool AudioPlayer::refillBegun() const {
    return refill && refill->begun;
}

void AudioPlayer::refillNow() {
    if (!refill || refillEnded || thread.joinable())
        return;
    Refill& r = *refill;
    bool ended = false;
    bool playing = false;
    if (!r.begun) {
        r.begun = true;
        ended = !beginRefill(r);
    }
    if (!ended)
        ended = refillPass(r, playing);
    if (ended) {
        endRefill(r);
        refillEnded = true;
    }
    // Seen playing on with a stream still to read: so it stays until the next render.
    surelyPlaysUntil(playing && !ended ? 1 : 0);
}

void AudioPlayer::surelyPlaysUntil(uint64_t frames) {
    surelyPlayingBefore = 0;
    if (frames && engine && engine->isLoopback())
        surelyPlayingBefore = engine->outputDevice().renderedFrames() + frames;
}

void AudioPlayer::refillThread() {
    Logger::threadNumber();
    // The engine's context as the thread's own: OpenAL then finds it without a lock every call.
    AudioDevice* device = engine ? &engine->outputDevice() : nullptr;
    if (device)
        device->useOnThisThread(true);
    Refill& r = *refill;
    r.begun = true;
    if (beginRefill(r)) {
        // The start of playback holds the mutex until its source plays: the first pass comes after.
        { std::lock_guard<std::mutex> lock(mutex); }
        for (;;) {
            bool playing = false;
            if (refillPass(r, playing) || threadStop)
                break;
            std::unique_lock<std::mutex> lock(mutex);
            wakeUp.wait_for(lock, kRefillWait, [&] { return threadStop.load(); });
            if (threadStop)
                break;
        }
    }
    endRefill(r);
    if (device)
        device->useOnThisThread(false);
}

void AudioPlayer::endRefill(const Refill& r) {
    if (!r.queued)
        endedEarly = true;
}

bool AudioPlayer::beginRefill(Refill& r) {
    const StreamSetup& setup = r.setup;
    if (!r.reader) {
        long status = platform::kAudioFileOK;
        r.reader = platform::AudioFileReader::open(setup.path, status);
        if (!r.reader) {
            VELMO_LOGE("Audio:AP Open FAILED, Error = %ld", status);
            return false;
        }
        r.reader->setClientDataFormat(setup.format);
    }
    if (!setup.source)
        return false;
    const double rate = setup.sampleRate;
    if (setup.startFrame != 0) {
        r.reader->seek(setup.startFrame);
        return true;
    }
    timeDirty = false;
    float t = currentTime;
    double framesLeft = rate * (double(setup.duration) - t);
    if (t >= setup.duration || framesLeft <= 3.0) {
        // Nothing to play: the update sees the end (endedEarly) and gives the source back.
        currentTime = 0;
        return false;
    }
    r.reader->seek(int64_t(rate * t));
    uint32_t frames = uint32_t(std::min<double>(framesLeft / 3, setup.framesPerBlock));
    for (size_t i = 0; i < streamBuffers.size(); ++i) {
        uint32_t got = frames;
        const void* data = nullptr;
        r.reader->readInPlace(data, got);
        alBufferData(streamBuffers[i], setup.alFormat, data, ALsizei(got * setup.bytesPerFrame), setup.sampleRate);
        if (failedAt(kStepFillInThread))
            fillStreamBuffer(i, setup.alFormat, data, ALsizei(got * setup.bytesPerFrame), setup.sampleRate,
                             kStepFillInThread);
    }
    alSourceQueueBuffers(setup.source, 3, streamBuffers.data());
    alSourcePlay(setup.source);
    r.queued = true;
    return true;
}

bool AudioPlayer::refillPass(Refill& r, bool& playing) {
    const StreamSetup& setup = r.setup;
    // Most passes find no buffer played (a buffer lasts several updates): that one question
    // settles them, and the state is asked only when there is something to refill. A source the
    // refill made play with buffers still unplayed plays on: only running out stops it.
    ALint processed = 0;
    alGetSourcei(setup.source, AL_BUFFERS_PROCESSED, &processed);
    playing = processed <= 0 && r.queued;
    if (processed <= 0)
        return false;
    ALint state = AL_INITIAL;
    alGetSourcei(setup.source, AL_SOURCE_STATE, &state);
    playing = state == AL_PLAYING;
    if (state != AL_PLAYING)
        return false;
    bool ended = false;
    for (; processed > 0 && !ended; --processed) {
        if (timeDirty.exchange(false)) {
            float t = currentTime;
            if (t < setup.duration) {
                r.reader->seek(int64_t(double(setup.sampleRate) * t));
            } else {
                currentTime = 0;
                return true;
            }
        } else {
            float t = std::min(currentTime + float(kStreamBlockSeconds), setup.duration);
            currentTime = t;
            if (std::fabs(t - r.lastReported) > kTimeUpdateStep) {
                r.lastReported = t;
                timeUpdated = true;
            }
        }
        uint32_t got = setup.framesPerBlock;
        const void* data = nullptr;
        // A decode error ends the stream as the end of the file does, after what was decoded
        // before it.
        ended = r.reader->readInPlace(data, got) != platform::kAudioFileOK;
        if (got == 0)
            return true;
        ALuint buffer = 0;
        alSourceUnqueueBuffers(setup.source, 1, &buffer);
        alBufferData(buffer, setup.alFormat, data, ALsizei(got * setup.bytesPerFrame), setup.sampleRate);
        alSourceQueueBuffers(setup.source, 1, &buffer);
    }
    return ended;
}

}  // namespace velmo
