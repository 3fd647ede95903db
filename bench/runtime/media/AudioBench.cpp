// What sound costs, each beside its floor:
// - decoding a 3-minute OGG Vorbis file whole through AudioFileReader, and the same file through
//   a bare sf_readf_short loop (target: within 1.1x);
// - one second of mix of 24 playing sources, 12 held and 12 streamed, through the engine on a
//   loopback device at 60 updates a second (process CPU time), beside the same 24 sounds played as
//   whole buffers by bare OpenAL calls on a loopback device of the same format, rendered in the
//   same 735-frame steps (target: within 1.2x). For reference it also plays the 12 long sounds
//   by bare calls through three 0.1 s buffers each, refilled from the file with sf_readf_short when
//   the source has played one (the reading the engine's streams must do too), and reads the 12
//   streams alone, which splits the engine's figure into reading and mixing.
// The mix runs five times on each side, the repetitions interleaved at random so that a shared
// machine's changing load weighs on both sides alike, and the ratio is that of the medians. The
// program ends with the ratios and their targets. The sounds are made by ffmpeg and sox when it
// starts.
// Run: build/bench/runtime/media/audio_bench

#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/FigureReporter.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/foundation/Clock.h"
#include "runtime/context/MediaSystem.h"
#include "runtime/context/NativeContext.h"
#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/FileUtils.h"
#include "runtime/media/AudioDevice.h"
#include "runtime/media/AudioEngine.h"
#include "runtime/media/MediaSystems.h"
#include "runtime/media/NativeAudio.h"
#include "tests/TestTempDir.h"
#include "tests/support/AudioTestSupport.h"

namespace {

using namespace velmo;

constexpr uint32_t kChunkFrames = 4410;
constexpr int kSources = 24;
constexpr uint32_t kTickFrames = 735;
// Two minutes of mix: the 40-second streamed sound comes round too, as the held one does twice a
// second.
constexpr int kMixSeconds = 120;
constexpr int kMixRepetitions = 5;
// A streamed player reads its file in blocks of 0.1 s.
constexpr uint32_t kStreamBlockFrames = 4410;

struct Sounds {
    test::TempDir dir;
    std::string longOgg = dir / "three-minutes.ogg";
    std::string held = dir / "held.wav";
    std::string streamed = dir / "streamed.wav";
    bool made = test::makeTone(longOgg, 180, 440, 44100, 2, {"-c:a", "libvorbis"}) &&
                test::makeTone(held, 0.5, 523.25, 44100, 2) && test::makeTone(streamed, 40, 659.25, 44100, 2);
};

Sounds& sounds() {
    static Sounds s;
    return s;
}

// ---- Decoding -------------------------------------------------------------------------------------

void BM_DecodeThroughAudioFileReader(benchmark::State& state) {
    std::vector<int16_t> buffer(kChunkFrames * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        long status = 0;
        auto reader = platform::AudioFileReader::open(sounds().longOgg, status);
        platform::AudioStreamFormat format;
        reader->getFileDataFormat(format);
        reader->setClientDataFormat(format);
        for (;;) {
            uint32_t got = kChunkFrames;
            reader->read(buffer.data(), got);
            if (got == 0)
                break;
            frames += got;
        }
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(double(frames) / 44100, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeThroughAudioFileReader)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeBareSndfile(benchmark::State& state) {
    std::vector<int16_t> buffer(kChunkFrames * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(sounds().longOgg.c_str(), SFM_READ, &info);
        for (;;) {
            sf_count_t got = sf_readf_short(file, buffer.data(), kChunkFrames);
            if (got <= 0)
                break;
            frames += got;
        }
        sf_close(file);
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(double(frames) / 44100, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeBareSndfile)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Mixing ---------------------------------------------------------------------------------------

// A native context with its media system alone, for the engine's factory and NativeAudio::load.
class MediaOnlyContext final : public NativeContext {
public:
    MediaOnlyContext() {
        running = true;
        mediaSystem = std::make_unique<MediaSystem>(this);
        mediaSystem->init();
    }
    ~MediaOnlyContext() override { mediaSystem.reset(); }
};

void BM_MixThroughTheEngine(benchmark::State& state) {
    platform::SteppedClock clock;
    platform::Clock::setCurrent(&clock);
    FileUtils::shared().setWorkDirectory(sounds().dir.path());
    setAudioOutput(AudioOutputSettings{true, ""});
    useMedia(NativeContextFactories::shared());
    {
        MediaOnlyContext context;
        AudioEngine* engine = AudioEngine::of(&context);
        int64_t tick = 0;
        auto update = [&] {
            ++tick;
            clock.setMicros(1000000 + std::llround(double(tick) * 1e6 / 60));
            engine->update();
        };
        std::vector<ObjectRef<NativeAudio>> audios;
        for (int i = 0; i < kSources; ++i) {
            audios.push_back(ObjectRef<NativeAudio>::adopt(NativeAudio::create()));
            audios.back()->setLoop(true);
            audios.back()->load(i < kSources / 2 ? sounds().held : sounds().streamed);
        }
        update();
        update();
        for (auto& audio : audios)
            audio->play();
        // The streams open their files in the first render after play: set up before the timing
        // starts, as the bare side's are.
        update();
        for (auto _ : state) {
            for (int i = 0; i < 60; ++i)
                update();
        }
        state.counters["free_sources"] = double(engine->freeSourceCount());
        audios.clear();
    }
    NativeContextFactories::shared() = NativeContextFactories();
    setAudioOutput(AudioOutputSettings());
    platform::Clock::setCurrent(nullptr);
}
BENCHMARK(BM_MixThroughTheEngine)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(kMixSeconds)
    ->Repetitions(kMixRepetitions)
    ->ReportAggregatesOnly(true);

std::vector<int16_t> decodeWhole(const std::string& path) {
    long status = 0;
    auto reader = platform::AudioFileReader::open(path, status);
    platform::AudioStreamFormat format;
    reader->getFileDataFormat(format);
    reader->setClientDataFormat(format);
    std::vector<int16_t> all, chunk(kChunkFrames * 2);
    for (;;) {
        uint32_t got = kChunkFrames;
        reader->read(chunk.data(), got);
        if (got == 0)
            break;
        all.insert(all.end(), chunk.begin(), chunk.begin() + got * 2);
    }
    return all;
}

// A loopback device and context made current, as the engine opens them: stereo, 32-bit float,
// 44.1 kHz.
class BareLoopback {
public:
    BareLoopback() {
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = openLoopback(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, AudioDevice::kLoopbackRate, 0};
        context = alcCreateContext(device, attributes);
        alcMakeContextCurrent(context);
    }
    ~BareLoopback() {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
    void render() {
        renderSamples(device, mix.data(), kTickFrames);
        benchmark::DoNotOptimize(mix.data());
    }

private:
    LPALCRENDERSAMPLESSOFT renderSamples;
    ALCdevice* device;
    ALCcontext* context;
    std::vector<float> mix = std::vector<float>(kTickFrames * AudioDevice::kLoopbackChannels);
};

// A file streamed as a bare OpenAL program streams it: three 0.1 s buffers on the source, each
// refilled from the file when the source has played it, the file read from its start again at its
// end.
class BareStream {
public:
    BareStream(const std::string& path, ALuint source) : source(source) {
        SF_INFO info{};
        file = sf_open(path.c_str(), SFM_READ, &info);
        alGenBuffers(3, buffers);
        for (ALuint buffer : buffers)
            fill(buffer);
        alSourceQueueBuffers(source, 3, buffers);
        alSourcePlay(source);
    }
    ~BareStream() {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteBuffers(3, buffers);
        sf_close(file);
    }
    void refill() {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            fill(buffer);
            alSourceQueueBuffers(source, 1, &buffer);
        }
    }

private:
    void fill(ALuint buffer) {
        sf_count_t got = sf_readf_short(file, block.data(), kStreamBlockFrames);
        if (got < sf_count_t(kStreamBlockFrames)) {
            sf_seek(file, 0, SEEK_SET);
            got += sf_readf_short(file, block.data() + got * 2, kStreamBlockFrames - got);
        }
        alBufferData(buffer, AL_FORMAT_STEREO16, block.data(), ALsizei(got * 4), AudioDevice::kLoopbackRate);
    }

    ALuint source;
    SNDFILE* file;
    ALuint buffers[3];
    std::vector<int16_t> block = std::vector<int16_t>(kStreamBlockFrames * 2);
};

// The 24 sounds by bare OpenAL calls: the held ones looping whole buffers; the streamed ones
// through BareStream, or, with `streamed` false, as whole buffers too.
void mixBare(benchmark::State& state, bool streamed) {
    BareLoopback loopback;
    std::vector<int16_t> held = decodeWhole(sounds().held), whole = decodeWhole(sounds().streamed);
    ALuint buffers[2];
    alGenBuffers(2, buffers);
    alBufferData(buffers[0], AL_FORMAT_STEREO16, held.data(), ALsizei(held.size() * 2), AudioDevice::kLoopbackRate);
    alBufferData(buffers[1], AL_FORMAT_STEREO16, whole.data(), ALsizei(whole.size() * 2), AudioDevice::kLoopbackRate);
    ALuint sources[kSources];
    alGenSources(kSources, sources);
    std::vector<std::unique_ptr<BareStream>> streams;
    for (int i = 0; i < kSources; ++i) {
        if (i >= kSources / 2 && streamed) {
            streams.push_back(std::make_unique<BareStream>(sounds().streamed, sources[i]));
            continue;
        }
        alSourcei(sources[i], AL_BUFFER, ALint(buffers[i < kSources / 2 ? 0 : 1]));
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSourcePlay(sources[i]);
    }
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            loopback.render();
            for (auto& stream : streams)
                stream->refill();
        }
    }
    streams.clear();
    alDeleteSources(kSources, sources);
    alDeleteBuffers(2, buffers);
}

void BM_MixBareOpenALStreaming(benchmark::State& state) {
    mixBare(state, true);
}
BENCHMARK(BM_MixBareOpenALStreaming)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(kMixSeconds)
    ->Repetitions(kMixRepetitions)
    ->ReportAggregatesOnly(true);

void BM_MixBareOpenAL(benchmark::State& state) {
    mixBare(state, false);
}
BENCHMARK(BM_MixBareOpenAL)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(kMixSeconds)
    ->Repetitions(kMixRepetitions)
    ->ReportAggregatesOnly(true);

// The reading in the engine's mix: one second of each of the 12 streamed sounds read through
// AudioFileReader in the players' 0.1 s blocks, in place as the players read.
void BM_StreamedReadsOfOneSecond(benchmark::State& state) {
    long status = 0;
    std::vector<std::unique_ptr<platform::AudioFileReader>> readers;
    platform::AudioStreamFormat format;
    for (int i = 0; i < kSources / 2; ++i) {
        readers.push_back(platform::AudioFileReader::open(sounds().streamed, status));
        readers.back()->getFileDataFormat(format);
        readers.back()->setClientDataFormat(format);
    }
    for (auto _ : state) {
        for (auto& reader : readers) {
            for (int i = 0; i < 10; ++i) {
                uint32_t got = kStreamBlockFrames;
                const void* data = nullptr;
                reader->readInPlace(data, got);
                benchmark::DoNotOptimize(data);
                if (got < kStreamBlockFrames)
                    reader->seek(0);
            }
        }
    }
}
BENCHMARK(BM_StreamedReadsOfOneSecond)->Unit(benchmark::kMillisecond)->Iterations(kMixSeconds);

void printRatios(const bench::FigureReporter& figures) {
    double reader = figures.cpu("BM_DecodeThroughAudioFileReader"), sndfile = figures.cpu("BM_DecodeBareSndfile");
    if (reader > 0 && sndfile > 0)
        printf("decode of 3 minutes of OGG, AudioFileReader / bare sf_readf_short: %.2fx (target within 1.1x)\n",
               reader / sndfile);
    double engine = figures.cpu("BM_MixThroughTheEngine"), whole = figures.cpu("BM_MixBareOpenAL");
    if (engine > 0 && whole > 0)
        printf("mix of 24 sources, CPU ms per second of mix (medians of %d): engine %.2f, bare OpenAL %.2f: %.2fx "
               "(target within 1.2x)\n",
               kMixRepetitions, engine, whole, engine / whole);
    double streaming = figures.cpu("BM_MixBareOpenALStreaming"), reads = figures.cpu("BM_StreamedReadsOfOneSecond");
    if (engine > 0 && streaming > 0)
        printf("  for reference: bare OpenAL streaming the 12 long sounds from their files %.2f: %.2fx\n", streaming,
               engine / streaming);
    if (reads > 0)
        printf("  the streamed reads alone: %.2f\n", reads);
}

}  // namespace

int main(int argc, char** argv) {
    if (!sounds().made) {
        fprintf(stderr, "audio_bench: ffmpeg could not make the sounds\n");
        return 1;
    }
    // The repetitions interleaved (a flag given on the command line still wins).
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    bench::FigureReporter figures;
    benchmark::RunSpecifiedBenchmarks(&figures);
    printRatios(figures);
    benchmark::Shutdown();
    return 0;
}
