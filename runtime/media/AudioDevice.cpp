/*
 * Opens and closes the OpenAL device the audio engine uses, and renders a loopback device by hand.
 * The process-wide output settings live in a function-local static that a process reset puts back
 * to defaults. open tries the default device unless told otherwise, then falls back to a loopback
 * device with a fixed 44.1 kHz stereo float format and an optional WAV writer. Problems met while
 * opening are stored and logged later by reportOpening. A failed WAV file sets an atomic flag that
 * setAudioOutput clears.
 */
#include "runtime/media/AudioDevice.h"

#include <atomic>

#include "platform/audio/AudioFileWriter.h"
#include "platform/foundation/ProcessReset.h"
#include "runtime/core/Logger.h"

namespace velmo {

namespace {

AudioOutputSettings& outputSettings() {
    static AudioOutputSettings settings;
    // The reset hook is registered once, the first time the settings are reached.
    static const bool registered =
        platform::ProcessReset::add([] { settings = AudioOutputSettings(); });
    (void)registered;
    return settings;
}

// Atomic because open, which may run on a worker thread, sets the flag while other threads read
// it.
std::atomic<bool> gWavFailed{false};

}  // namespace

void setAudioOutput(const AudioOutputSettings& settings) {
    outputSettings() = settings;
    gWavFailed.store(false);
}

bool audioOutputFailed() {
    return gWavFailed.load();
}

const AudioOutputSettings& audioOutput() {
    return outputSettings();
}

AudioDevice::AudioDevice() = default;

AudioDevice::~AudioDevice() {
    close();
}

bool AudioDevice::open(const AudioOutputSettings& settings) {
    if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
        setThreadContext =
            reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
        getThreadContext =
            reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
        // Both entry points are needed; with either missing, setThreadContext is left null and
        // every thread shares the process's context.
        if (!setThreadContext || !getThreadContext)
            setThreadContext = nullptr;
    }
    if (!settings.loopbackOnly) {
        alDevice = alcOpenDevice(nullptr);
        if (alDevice) {
            alContext = alcCreateContext(alDevice, nullptr);
            if (alContext)
                return true;
            alcCloseDevice(alDevice);
            alDevice = nullptr;
        }
        // Only a failed sound card counts as a fallback; loopbackOnly goes straight to the
        // loopback device without a warning.
        fellBack = true;
    }
    if (!openLoopback())
        return false;
    if (!settings.wavPath.empty()) {
        // Only the loopback path reaches here, so a WAV file is written only for a loopback mix,
        // including one reached by fallback.
        wav = platform::AudioFileWriter::createWav(settings.wavPath, kLoopbackRate, kLoopbackChannels);
        if (!wav) {
            // Kept for reportOpening instead of being logged here, since open may run on another
            // thread.
            refusedWavPath = settings.wavPath;
            gWavFailed.store(true);
        }
    }
    return true;
}

void AudioDevice::reportOpening() const {
    if (fellBack)
        VELMO_LOGW("Audio:no sound device opens; the sound is mixed in memory and dropped");
    if (!refusedWavPath.empty())
        VELMO_LOGE("Audio:cannot write the mix to %s", refusedWavPath.c_str());
}

bool AudioDevice::openLoopback() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return false;
    auto openLoopbackDevice =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopbackDevice || !renderSamples)
        return false;
    alDevice = openLoopbackDevice(nullptr);
    if (!alDevice)
        return false;
    // Zero ends the attribute list; the format matches what render reads, two floats a frame at
    // kLoopbackRate.
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_FREQUENCY, kLoopbackRate,
        0,
    };
    alContext = alcCreateContext(alDevice, attributes);
    if (!alContext) {
        alcCloseDevice(alDevice);
        alDevice = nullptr;
        return false;
    }
    loopback = true;
    return true;
}

void AudioDevice::makeCurrent() {
    if (!alContext)
        return;
    // Making a context current for the process clears the thread's own: the thread's goes second.
    alcMakeContextCurrent(alContext);
    useOnThisThread(true);
}

void AudioDevice::clearCurrent() {
    // Clears the calling thread's own context too.
    alcMakeContextCurrent(nullptr);
}

void AudioDevice::useOnThisThread(bool on) {
    if (setThreadContext && alContext)
        setThreadContext(on ? alContext : nullptr);
}

// Every field returns to its start, so close may run twice and a later open begins fresh.
void AudioDevice::close() {
    if (alContext) {
        // Another engine's context may be the process's now: only ours is cleared.
        if (setThreadContext && getThreadContext() == alContext)
            setThreadContext(nullptr);
        if (alcGetCurrentContext() == alContext)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(alContext);
        alContext = nullptr;
    }
    if (alDevice) {
        alcCloseDevice(alDevice);
        alDevice = nullptr;
    }
    wav.reset();
    loopback = false;
    setThreadContext = nullptr;
    getThreadContext = nullptr;
    fellBack = false;
    refusedWavPath.clear();
}

void AudioDevice::render(uint32_t frames) {
    if (!loopback || !alDevice || frames == 0)
        return;
    // For 2205 frames the buffer holds 4410 floats, interleaved left and right.
    mix.resize(size_t(frames) * kLoopbackChannels);
    renderSamples(alDevice, mix.data(), ALCsizei(frames));
    // Counted even when the file write below fails, since the mix was rendered either way.
    rendered += frames;
    if (wav && !wav->writeFloat(mix.data(), frames)) {
        VELMO_LOGE("Audio:writing the mix failed; the file is closed");
        // The writer is dropped so later renders stop writing, and the failure stays visible
        // through audioOutputFailed.
        wav.reset();
        gWavFailed.store(true);
    }
    if (tap)
        tap(mix.data(), frames);
}

}  // namespace velmo
