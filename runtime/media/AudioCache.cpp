/*
 * Decodes one sound file on the engine's task list and tells the players waiting on it. load first
 * checks that the path resolves and lies in a readable folder, then has the platform reader
 * convert the audio to 16-bit interleaved PCM. It then either copies the whole PCM into one OpenAL
 * buffer (loadHeld) or primes three stream blocks (loadStreamed). load always ends Ready or Failed
 * and queues invokeCallbacks at most once. invokeCallbacks snapshots each waiter with its serial
 * so players destroyed meanwhile are skipped.
 */
#include "runtime/media/AudioCache.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include "runtime/core/Logger.h"
#include "runtime/core/ReadablePaths.h"
#include "runtime/media/AudioEngine.h"
#include "runtime/media/AudioPlayer.h"
#include "runtime/media/NativeAudio.h"

namespace velmo {

namespace {

// Whole-file reads go in chunks of 0.3 s.
constexpr double kHeldChunkSeconds = 0.3;

// Empty when the path does not resolve, for instance a missing file; load treats that as
// unreadable.
std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

AudioCache::AudioCache(AudioEngine* engine, std::string path) : engine(engine), path(std::move(path)) {}

AudioCache::~AudioCache() {
    if (alBuffer != kNoBuffer)
        alDeleteBuffers(1, &alBuffer);
}

// ---- Decoding -----------------------------------------------------------------------------------

void AudioCache::load() {
    loaded = false;
    state = AudioCacheState::Loading;
    // Preset so that the first failure branch, which never calls the reader, still logs an error
    // code.
    long status = platform::kAudioFileNotReadable;
    std::unique_ptr<platform::AudioFileReader> reader;
    if (realPath(path).empty()) {
        VELMO_LOGE("Audio:AC Open FAILED, Error = %ld", status);
    } else if (std::string resolved; !resolveReadablePath(path, resolved)) {
        VELMO_LOGE("Audio:AC Open refused, %s lies outside the game's and the application's folders", path.c_str());
    } else if (!(reader = platform::AudioFileReader::open(path, status))) {
        VELMO_LOGE("Audio:AC Open FAILED, Error = %ld", status);
    }
    if (reader) {
        platform::AudioStreamFormat fileFormat;
        int64_t frames = 0;
        if ((status = reader->getFileDataFormat(fileFormat)) != platform::kAudioFileOK) {
            VELMO_LOGE("Audio:GetProperty(FileDataFormat) FAILED, Error = %ld", status);
        } else if (fileFormat.channelsPerFrame > 2) {
            VELMO_LOGE("Audio:Unsupported Format, channel count is greater than stereo");
        } else if ((status = reader->setClientDataFormat(outputFormat = platform::signed16InterleavedFormat(
                        fileFormat.sampleRate, fileFormat.channelsPerFrame))) != platform::kAudioFileOK) {
            VELMO_LOGE("Audio:SetProperty FAILED, Error = %ld", status);
        } else if ((status = reader->getFileLengthFrames(frames)) != platform::kAudioFileOK) {
            VELMO_LOGE("Audio:GetProperty(FileLengthFrames) FAILED, Error = %ld", status);
        } else {
            // The client format is signed 16-bit, so each channel takes 2 bytes: stereo gives 4
            // bytes a frame.
            bytesPerFrame = 2 * fileFormat.channelsPerFrame;
            pcmBytes = uint64_t(bytesPerFrame) * uint64_t(frames);
            alFormat = fileFormat.channelsPerFrame == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
            sampleRate = int32_t(fileFormat.sampleRate);
            duration = float(frames) / float(fileFormat.sampleRate);
            // Example: a 44.1 kHz stereo file is held whole up to 262144 frames (1 MiB / 4 bytes),
            // about 5.9 s; a longer one streams.
            if (pcmBytes <= kMaxHeldBytes)
                loadHeld(*reader, uint64_t(frames));
            else
                loadStreamed(*reader);
        }
    }
    reader.reset();
    // A held load that failed after alGenBuffers left its buffer in alBuffer; deleting it here
    // means a failed cache owns no OpenAL object.
    if (state != AudioCacheState::Ready) {
        state = AudioCacheState::Failed;
        if (alBuffer != kNoBuffer) {
            alDeleteBuffers(1, &alBuffer);
            alBuffer = kNoBuffer;
        }
    }
    loaded = true;
    // Waiters that arrived during loading did not schedule, since the state was not yet settled;
    // this call reaches them.
    if (!callbacksScheduled) {
        callbacksScheduled = true;
        scheduleCallbacks();
    }
}

// The whole file in memory, copied into one OpenAL buffer and let go: this OpenAL has no
// extension that plays from memory the caller keeps.
bool AudioCache::loadHeld(platform::AudioFileReader& reader, uint64_t frames) {
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        VELMO_LOGE("Audio:Attaching audio to buffer FAILED: %x", error);
        return false;
    }
    alBuffer = buffer;
    std::vector<uint8_t> pcm(pcmBytes);
    // At 44100 Hz a chunk is 13230 frames; a file no larger than one chunk is read in a single
    // call.
    uint64_t chunkFrames = uint64_t(double(sampleRate) * kHeldChunkSeconds);
    if (chunkFrames == 0 || chunkFrames * bytesPerFrame >= pcmBytes)
        chunkFrames = frames;
    uint64_t done = 0;
    while (done < frames) {
        uint32_t wanted = uint32_t(std::min<uint64_t>(chunkFrames, frames - done));
        uint32_t got = wanted;
        // got goes in as the frames asked for and comes back as the frames read.
        long status = reader.read(reinterpret_cast<int16_t*>(pcm.data() + done * bytesPerFrame), got);
        done += got;
        if (status != platform::kAudioFileOK) {
            VELMO_LOGE("Audio:Read FAILED, Error = %ld", status);
            break;
        }
        if (got < wanted)
            break;  // the true end came before the stated length
    }
    if (done == 0)
        return false;
    // A stream that ends before its stated length plays what it holds.
    pcmBytes = done * bytesPerFrame;
    duration = float(done) / float(sampleRate);
    // pcmBytes is at most kMaxHeldBytes here, so the ALsizei cast cannot overflow.
    alBufferData(alBuffer, alFormat, pcm.data(), ALsizei(pcmBytes), sampleRate);
    error = alGetError();
    if (error != AL_NO_ERROR) {
        VELMO_LOGE("Audio:Attaching audio to buffer FAILED: %x", error);
        return false;
    }
    state = AudioCacheState::Ready;
    return true;
}

bool AudioCache::loadStreamed(platform::AudioFileReader& reader) {
    // At 44100 Hz a block is 4410 frames, 17640 bytes in stereo. A rate under 10 Hz gives 0 and
    // fails, which also keeps isStreamed false.
    framesPerStreamBlock = uint32_t(double(sampleRate) * kStreamBlockSeconds);
    if (framesPerStreamBlock == 0)
        return false;
    const uint32_t blockBytes = bytesPerFrame * framesPerStreamBlock;
    for (size_t i = 0; i < streamBlocks.size(); ++i) {
        // Each block is zero-filled first; a file shorter than three blocks leaves smaller or zero
        // byte counts in streamBlockBytes.
        streamBlocks[i].assign(blockBytes, 0);
        uint32_t got = framesPerStreamBlock;
        reader.read(reinterpret_cast<int16_t*>(streamBlocks[i].data()), got);
        streamBlockBytes[i] = got * bytesPerFrame;
    }
    state = AudioCacheState::Ready;
    return true;
}

// ---- Waiters ------------------------------------------------------------------------------------

void AudioCache::addLoadCallback(AudioPlayer* player) {
    loadWaiters.push_back(player);
    // A settled cache has no load left to schedule the callbacks, so the new waiter schedules them
    // itself; while loading, the end of load does it.
    if ((state == AudioCacheState::Ready || state == AudioCacheState::Failed) && !callbacksScheduled) {
        callbacksScheduled = true;
        scheduleCallbacks();
    }
}

void AudioCache::addPlayCallback(AudioPlayer* player) {
    playWaiters.push_back(player);
    if ((state == AudioCacheState::Ready || state == AudioCacheState::Failed) && !callbacksScheduled) {
        callbacksScheduled = true;
        scheduleCallbacks();
    }
}

void AudioCache::scheduleCallbacks() {
    engine->taskList().push([this] { invokeCallbacks(); });
}

void AudioCache::removeWaiter(AudioPlayer* player) {
    // Every entry of the player leaves both lists, so no callback from this cache reaches it.
    std::erase(playWaiters, player);
    std::erase(loadWaiters, player);
}

void AudioCache::invokeCallbacks() {
    // Cleared first: a waiter added by a callback below schedules a fresh invocation instead of
    // being lost.
    callbacksScheduled = false;
    bool ready = state == AudioCacheState::Ready;
    struct Waiter {
        AudioPlayer* player;
        uint64_t serial;
    };
    // The lists are emptied before any callback runs, so waiters added by callbacks land in new
    // lists. The serial taken now lets isLive skip a player destroyed or replaced at the same
    // address meanwhile.
    auto take = [](std::vector<AudioPlayer*>& list) {
        std::vector<Waiter> taken;
        for (AudioPlayer* p : list)
            taken.push_back({p, p->serial});
        list.clear();
        return taken;
    };
    std::vector<Waiter> starting = take(playWaiters);
    std::vector<Waiter> listening = take(loadWaiters);
    AudioEngine* owner = engine;
    // A failed file is forgotten before anyone hears of it, so a load from an "onError" handler
    // tries the file again; this object lives until the end of this call.
    std::unique_ptr<AudioCache> failed = ready ? nullptr : owner->forgetFailedCache(this);
    // Playback starts before any listener hears the result.
    for (const Waiter& w : starting) {
        if (!owner->isLive(w.player, w.serial))
            continue;
        if (ready)
            w.player->startWaitingPlayback();
        else
            w.player->retire();
    }
    for (const Waiter& w : listening) {
        if (owner->isLive(w.player, w.serial) && w.player->listener)
            w.player->listener->onPlayerEvent(w.player, ready ? kAudioCanplay : kAudioError);
    }
}

}  // namespace velmo
