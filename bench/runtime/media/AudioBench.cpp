// What sound costs, each beside its floor:
// - decoding a 3-minute OGG Vorbis file whole through AudioFileReader, and the same file through
//   a bare sf_readf_short loop (target: within 1.1x);
// - one second of mix of 24 playing sources, 12 held and 12 streamed, through the engine on a
//   loopback device at 60 updates a second (refill threads included: process CPU time), and the
//   same 24 sounds as whole buffers played by bare OpenAL calls on a loopback device rendered in
//   the same 735-frame steps (target: within 1.2x). The bare side plays whole buffers, so it reads
//   nothing while it mixes: the engine's streamed reads are measured alone beside them, to split
//   the engine's figure into reading and mixing.
// The sounds are made by ffmpeg and sox when the program starts.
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
BENCHMARK(BM_MixThroughTheEngine)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(kMixSeconds);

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

void BM_MixBareOpenAL(benchmark::State& state) {
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback(nullptr);
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, 44100, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    std::vector<int16_t> held = decodeWhole(sounds().held), streamed = decodeWhole(sounds().streamed);
    ALuint buffers[2];
    alGenBuffers(2, buffers);
    alBufferData(buffers[0], AL_FORMAT_STEREO16, held.data(), ALsizei(held.size() * 2), 44100);
    alBufferData(buffers[1], AL_FORMAT_STEREO16, streamed.data(), ALsizei(streamed.size() * 2), 44100);
    ALuint sources[kSources];
    alGenSources(kSources, sources);
    for (int i = 0; i < kSources; ++i) {
        alSourcei(sources[i], AL_BUFFER, ALint(buffers[i < kSources / 2 ? 0 : 1]));
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSourcePlay(sources[i]);
    }
    std::vector<float> mix(kTickFrames * 2);
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i)
            render(device, mix.data(), kTickFrames);
        benchmark::DoNotOptimize(mix.data());
    }
    alDeleteSources(kSources, sources);
    alDeleteBuffers(2, buffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_MixBareOpenAL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(kMixSeconds);

// The part of the engine's mix the bare side has no counterpart for: one second of each of the 12
// streamed sounds read through AudioFileReader in the players' 0.1 s blocks.
void BM_StreamedReadsOfOneSecond(benchmark::State& state) {
    long status = 0;
    std::vector<std::unique_ptr<platform::AudioFileReader>> readers;
    platform::AudioStreamFormat format;
    for (int i = 0; i < kSources / 2; ++i) {
        readers.push_back(platform::AudioFileReader::open(sounds().streamed, status));
        readers.back()->getFileDataFormat(format);
        readers.back()->setClientDataFormat(format);
    }
    std::vector<int16_t> block(kStreamBlockFrames * 2);
    for (auto _ : state) {
        for (auto& reader : readers) {
            for (int i = 0; i < 10; ++i) {
                uint32_t got = kStreamBlockFrames;
                reader->read(block.data(), got);
                if (got < kStreamBlockFrames)
                    reader->seek(0);
            }
        }
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_StreamedReadsOfOneSecond)->Unit(benchmark::kMillisecond)->Iterations(kMixSeconds);

}  // namespace

int main(int argc, char** argv) {
    if (!sounds().made) {
        fprintf(stderr, "audio_bench: ffmpeg could not make the sounds\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
