#pragma once
// The OpenAL device and context the audio engine plays through, and where the sound goes.
//
// A host chooses the output once for the process (setAudioOutput): the desktop host asks for the
// default device; the headless host asks for the loopback device only, and may name a WAV file
// that receives the mix. When the default device does not open (no sound card, no sound server),
// the engine falls back to the loopback device as well, so the runtime goes silent, not down.
//
// A loopback device (ALC_SOFT_loopback) mixes nothing by itself: the engine renders it from its
// update, for the time its clock says has passed, and the mix is thrown away, written to the WAV
// file, or handed to a test's tap. Time then advances only through renders, which makes a stepped
// run's sound the same on every machine. Main thread only, once opened (the audio engine opens it
// on a worker).

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

namespace platform {
class AudioFileWriter;
}

struct AudioOutputSettings {
    // Never open a sound card: mix into memory only.
    bool loopbackOnly = false;
    // With a loopback device, the mix is also written here as a 16-bit stereo WAV file.
    std::string wavPath;
    // The device is opened when a sound first needs it, not as the engine starts: for a run whose
    // mix goes nowhere, since making an OpenAL context fills some 8 MiB of fresh memory that a
    // game without sound never uses.
    bool openOnFirstUse = false;
};

// The process's choice; reset with the process (back to the default device, no file).
void setAudioOutput(const AudioOutputSettings& settings);
const AudioOutputSettings& audioOutput();
// Whether the mix's WAV file could not be made or a write to it failed since the last
// setAudioOutput: a run that was asked for its sound must not report success without it.
bool audioOutputFailed();

class AudioDevice {
public:
    // The loopback mix: 44.1 kHz stereo, 32-bit float.
    static constexpr int kLoopbackRate = 44100;
    static constexpr int kLoopbackChannels = 2;

    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the device the settings ask for, falling back to a loopback device, and makes a
    // context on it (not yet current). False when no device opens at all. Any thread: what it
    // met on the way is logged by reportOpening, on the thread whose lines it belongs among.
    bool open(const AudioOutputSettings& settings);
    // Logs a fallback to the loopback device and a WAV file that could not be made.
    void reportOpening() const;
    // Destroys the context (made not current first, for the process and the calling thread) and
    // closes the device.
    void close();

    // The context is current for the process and for the calling thread (threads that set none of
    // their own use the process's). A thread's own context is found without the lock OpenAL takes
    // on every call to find the process's, so each thread that calls OpenAL often sets it.
    void makeCurrent();
    // No context is current for the process nor for the calling thread.
    void clearCurrent();
    // The calling thread uses the context as its own (true) or the process's again (false): a
    // refill thread, between its start and its end.
    void useOnThisThread(bool on);

    ALCdevice* device() const { return alDevice; }
    ALCcontext* context() const { return alContext; }
    bool isLoopback() const { return loopback; }

    // Loopback only: mixes `frames` frames and hands them on (WAV file, tap).
    void render(uint32_t frames);
    // Receives every rendered block (interleaved stereo floats); tests read the mix through it.
    using Tap = std::function<void(const float* samples, uint32_t frames)>;
    void setTap(Tap tap) { this->tap = std::move(tap); }
    uint64_t renderedFrames() const { return rendered; }

private:
    bool openLoopback();

    ALCdevice* alDevice = nullptr;
    ALCcontext* alContext = nullptr;
    bool loopback = false;
    bool fellBack = false;        // a sound card was asked for and none opened
    std::string refusedWavPath;   // the mix's WAV file could not be made here
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    // Null without ALC_EXT_thread_local_context: every thread then uses the process's context.
    PFNALCSETTHREADCONTEXTPROC setThreadContext = nullptr;
    PFNALCGETTHREADCONTEXTPROC getThreadContext = nullptr;
    std::vector<float> mix;
    std::unique_ptr<platform::AudioFileWriter> wav;
    Tap tap;
    uint64_t rendered = 0;
};

}  // namespace velmo
