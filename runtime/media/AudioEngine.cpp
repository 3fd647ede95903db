#include "runtime/media/AudioEngine.h"

#include <algorithm>

#include "platform/audio/AVAudioSession.h"
#include "platform/foundation/Clock.h"
#include "runtime/context/MediaSystem.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/media/AudioCache.h"
#include "runtime/media/AudioPlayer.h"
#include "runtime/media/AudioSessionHandler.h"
#include "runtime/media/NativeAudio.h"
#include "runtime/media/VideoStage.h"

namespace velmo {

namespace {

// Engines alive now, so that `of` can tell ours from another implementation of the seam.
std::vector<AudioEngine*>& liveEngines() {
    static std::vector<AudioEngine*> engines;
    return engines;
}

// A loopback render is cut into slices no longer than half a stream block (0.1 s), so that every
// stream is topped up before its queue could run dry.
constexpr uint32_t kRenderSliceFrames = AudioDevice::kLoopbackRate / 20;
// An update renders at most one second: after a longer stall the mix skips ahead instead of
// catching up.
constexpr uint64_t kMaxRenderFrames = AudioDevice::kLoopbackRate;

template <class T>
void eraseValue(std::vector<T*>& list, const T* value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

}  // namespace

// ---- Task list ----------------------------------------------------------------------------------

void AudioTaskList::push(Task task) {
    std::lock_guard<std::mutex> lock(mutex);
    tasks.push_back(std::move(task));
}

void AudioTaskList::runAll() {
    std::vector<Task> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        taken.swap(tasks);
    }
    for (Task& task : taken)
        task();
}

size_t AudioTaskList::size() {
    std::lock_guard<std::mutex> lock(mutex);
    return tasks.size();
}

// ---- Life ---------------------------------------------------------------------------------------

std::unique_ptr<AudioEngine> AudioEngine::create(NativeContext& context) {
    std::unique_ptr<AudioEngine> engine(new AudioEngine(context));
    engine->init();
    return engine;
}

AudioEngine* AudioEngine::of(NativeContext* context) {
    MediaSystem* media = context ? context->getMediaSystem() : nullptr;
    ContextAudioEngine* seam = media ? media->getAudioEngine() : nullptr;
    for (AudioEngine* engine : liveEngines()) {
        if (static_cast<ContextAudioEngine*>(engine) == seam) {
            engine->awaitDevice();
            return engine;
        }
    }
    return nullptr;
}

AudioEngine::AudioEngine(NativeContext& context)
    : nativeContext(context), stage(std::make_unique<VideoStage>(this)) {
    liveEngines().push_back(this);
}

void AudioEngine::setupAudioSession() {
    auto& session = platform::AVAudioSession::sharedInstance();
    std::string error;
    if (!session.setCategory(platform::AVAudioSessionCategoryAmbient, error))
        VELMO_LOGE("Audio:setCategory %s", error.c_str());
    if (!session.setActive(true, 0, error))
        VELMO_LOGE("Audio:setActive %s", error.c_str());
}

void AudioEngine::init() {
    setupAudioSession();
    if (audioOutput().openOnFirstUse)
        deviceDeferred = true;
    else
        deviceOpening = std::thread([this, output = audioOutput()] { openDevice(output); });
    restartRenderClock();
    sessionHandler = std::make_unique<AudioSessionHandler>(this);
}

void AudioEngine::openDevice(const AudioOutputSettings& output) {
    if (!device.open(output))
        return;
    // Current for the process, which the main thread goes on with, and for the worker's calls
    // below; the main thread makes it its own once it has joined the worker.
    device.makeCurrent();
    alGetError();
    for (size_t slot = 0; slot < kMaxSources; ++slot) {
        ALuint id = 0;
        alGenSources(1, &id);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            sourceFailure = error;
            break;
        }
        if (id == 0) {
            // Name 0 reads as "no source" everywhere: set it aside and take another.
            sourceZeroSeen = true;
            alGenSources(1, &id);
            if (alGetError() != AL_NO_ERROR || id == 0) {
                sourceFailure = AL_INVALID_VALUE;
                break;
            }
        }
        sources[slot] = SourceSlot{id, false};
        sourceTotal = slot + 1;
    }
    ALuint probe = 0;
    alGenBuffers(1, &probe);
    alDeleteBuffers(1, &probe);
    device.useOnThisThread(false);
}

void AudioEngine::awaitDevice() {
    if (deviceDeferred) {
        deviceDeferred = false;
        // Opened the one way it always is; the mix begins here, not at the engine's start.
        deviceOpening = std::thread([this, output = audioOutput()] { openDevice(output); });
        restartRenderClock();
    }
    finishOpening();
}

void AudioEngine::finishOpening() {
    if (!deviceOpening.joinable())
        return;
    deviceOpening.join();
    device.makeCurrent();
    // What the opening found is told here, on the main thread, in the order of the engine's
    // other lines.
    device.reportOpening();
    if (sourceFailure != AL_NO_ERROR)
        VELMO_LOGE("Audio:alGenSources FAILED! error = %x.", sourceFailure);
}

AudioEngine::~AudioEngine() {
    finishOpening();
    // The players' OpenAL objects go while the context is current (a pause left none current).
    device.makeCurrent();
    // Videos still shown give their sources back first.
    stage->dismissAll();
    for (AudioPlayer* player : players) {
        player->destroy();
        player->engine = nullptr;
    }
    if (device.context()) {
        alcProcessContext(device.context());
        if (sourceZeroSeen) {
            ALuint zero = 0;
            alDeleteSources(1, &zero);
        }
        for (size_t slot = 0; slot < sourceTotal; ++slot)
            alDeleteSources(1, &sources[slot].id);
    }
    caches.clear();
    players.clear();
    playingPlayers.clear();
    device.close();
    if (sessionHandler)
        sessionHandler->destroy();
    sessionHandler.reset();
    eraseValue(liveEngines(), this);
}

RuntimeMode AudioEngine::runtimeMode() const {
    return nativeContext.getMode();
}

uint64_t AudioEngine::getMemorySize() const {
    return 384 + 248 * uint64_t(players.size());
}

// ---- Players, sources, caches ------------------------------------------------------------------

AudioPlayer* AudioEngine::createPlayer(NativeAudio* listener) {
    auto* player = new AudioPlayer(this, listener, paused, nextPlayerSerial++);
    players.push_back(player);
    return player;
}

uint32_t AudioEngine::takeSource() {
    for (size_t slot = 0; slot < sourceTotal; ++slot) {
        if (!sources[slot].used) {
            sources[slot].used = true;
            return sources[slot].id;
        }
    }
    return 0;
}

void AudioEngine::giveBackSource(uint32_t source) {
    for (size_t slot = 0; slot < sourceTotal; ++slot) {
        if (sources[slot].id == source)
            sources[slot].used = false;
    }
}

size_t AudioEngine::freeSourceCount() const {
    size_t free = 0;
    for (size_t slot = 0; slot < sourceTotal; ++slot)
        free += !sources[slot].used;
    return free;
}

AudioCache* AudioEngine::findCache(const std::string& path) const {
    auto it = caches.find(path);
    return it == caches.end() ? nullptr : it->second.get();
}

void AudioEngine::addPlaying(AudioPlayer* player) {
    if (std::find(playingPlayers.begin(), playingPlayers.end(), player) == playingPlayers.end())
        playingPlayers.push_back(player);
}

void AudioEngine::removePlaying(AudioPlayer* player) {
    eraseValue(playingPlayers, player);
}

void AudioEngine::forgetPlayer(AudioPlayer* player) {
    eraseValue(players, player);
    eraseValue(playingPlayers, player);
}

bool AudioEngine::isLive(const AudioPlayer* player, uint64_t serial) const {
    return std::find(players.begin(), players.end(), player) != players.end() &&
           player->serial == serial;
}

AudioCache* AudioEngine::preload(const std::string& path, AudioPlayer* player) {
    if (!player)
        return nullptr;
    auto it = caches.find(path);
    if (it == caches.end()) {
        std::string fullPath = !path.empty() && path[0] == '/' ? path : getBundleResourcePath() + "/" + path;
        it = caches.emplace(path, std::make_unique<AudioCache>(this, fullPath)).first;
        AudioCache* cache = it->second.get();
        tasks.push([cache] { cache->load(); });
    }
    AudioCache* cache = it->second.get();
    cache->addLoadCallback(player);
    return cache;
}

std::unique_ptr<AudioCache> AudioEngine::forgetFailedCache(AudioCache* cache) {
    std::unique_ptr<AudioCache> owned;
    for (auto it = caches.begin(); it != caches.end(); ++it) {
        if (it->second.get() == cache) {
            owned = std::move(it->second);
            caches.erase(it);
            break;
        }
    }
    for (AudioPlayer* player : players) {
        if (player->cache == cache)
            player->cache = nullptr;
    }
    return owned;
}

// ---- The tick -----------------------------------------------------------------------------------

void AudioEngine::addFeed(AudioFeed* feed) {
    if (std::find(feeds.begin(), feeds.end(), feed) == feeds.end())
        feeds.push_back(feed);
}

void AudioEngine::removeFeed(AudioFeed* feed) {
    eraseValue(feeds, feed);
}

bool AudioEngine::drawOverlay(GLContext* window) {
    finishOpening();
    return stage->draw(window);
}

void AudioEngine::update() {
    finishOpening();
    if (device.isLoopback() && !paused)
        renderElapsed();
    else if (!paused)
        for (AudioFeed* feed : std::vector<AudioFeed*>(feeds))
            feed->topUp();
    stage->update();

    struct Noted {
        AudioPlayer* player;
        uint64_t serial;
        int event;
    };
    std::vector<Noted> noted;
    for (AudioPlayer* player : std::vector<AudioPlayer*>(playingPlayers)) {
        if (player->checkFinished() && !player->paused) {
            noted.push_back({player, player->serial, kAudioEnd});
            player->finish();
            removePlaying(player);
        } else if (player->timeUpdated.exchange(false)) {
            noted.push_back({player, player->serial, kAudioTimeUpdate});
        }
    }
    tasks.runAll();
    for (const Noted& n : noted) {
        if (isLive(n.player, n.serial) && n.player->listener)
            n.player->listener->onPlayerEvent(n.player, n.event);
    }
    // A stream that ended and was not restarted by its "onEnd" closes its file.
    for (const Noted& n : noted) {
        if (n.event == kAudioEnd && isLive(n.player, n.serial))
            n.player->closeSpareReader();
    }
}

void AudioEngine::restartRenderClock() {
    renderClockStart = platform::Clock::current().steadyNanos();
    renderedSinceStart = 0;
}

void AudioEngine::renderElapsed() {
    int64_t elapsed = platform::Clock::current().steadyNanos() - renderClockStart;
    if (elapsed <= 0)
        return;
    uint64_t due = uint64_t((__int128)elapsed * AudioDevice::kLoopbackRate / 1000000000);
    if (due <= renderedSinceStart)
        return;
    uint64_t frames = due - renderedSinceStart;
    if (frames > kMaxRenderFrames) {
        renderedSinceStart = due - kMaxRenderFrames;
        frames = kMaxRenderFrames;
    }
    while (frames > 0) {
        uint32_t slice = uint32_t(std::min<uint64_t>(frames, kRenderSliceFrames));
        topUpStreams();
        device.render(slice);
        renderedSinceStart += slice;
        frames -= slice;
    }
    // Once more after the last slice: what the update reads next (ends, positions) is then that
    // of streams refilled after the whole render.
    topUpStreams();
}

void AudioEngine::topUpStreams() {
    // A pass finds nothing to refill unless the device rendered since the last one (a pass takes
    // every buffer played): without a render between, only streams that have not begun need one.
    bool rendered = device.renderedFrames() != framesAtLastTopUp;
    framesAtLastTopUp = device.renderedFrames();
    for (AudioPlayer* player : playingPlayers) {
        if (player->isStreamingNow() && (rendered || !player->refillBegun()))
            player->refillNow();
    }
    for (AudioFeed* feed : feeds)
        feed->topUp();
}

// ---- Pause, resume, interruptions ---------------------------------------------------------------

void AudioEngine::pauseAll() {
    finishOpening();
    if (paused)
        return;
    stage->pauseAll();
    paused = true;
    if (runtimeMode() == RuntimeMode::MiniGame) {
        // The scripts' own pause: each hears "onPause" and restarts its sounds itself.
        for (AudioPlayer* player : std::vector<AudioPlayer*>(playingPlayers)) {
            if (!player->listener || std::find(playingPlayers.begin(), playingPlayers.end(), player) ==
                                         playingPlayers.end())
                continue;
            player->listener->pause();
            scriptSoundsInterrupted = true;
        }
    } else {
        for (AudioPlayer* player : std::vector<AudioPlayer*>(playingPlayers))
            player->pause(true);
    }
    if (device.context()) {
        alcSuspendContext(device.context());
        device.clearCurrent();
    }
    std::string error;
    if (!platform::AVAudioSession::sharedInstance().setActive(
            false, platform::AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation, error))
        VELMO_LOGE("Audio:setActive %s", error.c_str());
}

void AudioEngine::resumeAll() {
    finishOpening();
    if (!paused)
        return;
    paused = false;
    if (device.context()) {
        setupAudioSession();
        device.makeCurrent();
        alcProcessContext(device.context());
    }
    // The paused time is not sound that played.
    restartRenderClock();
    stage->resumeAll();
    if (runtimeMode() == RuntimeMode::MiniGame) {
        scriptSoundsInterrupted = false;
        return;
    }
    for (AudioPlayer* player : std::vector<AudioPlayer*>(playingPlayers)) {
        if (player->paused)
            player->play(true);
    }
}

void AudioEngine::onInterruption(bool began) {
    finishOpening();
    if (began) {
        if (paused)
            return;
        interrupted = true;
        pauseAll();
        if (scriptSoundsInterrupted)
            ExternalInterface::sendGlobalEvent("AudioInterruptionBegin", std::nullopt, &nativeContext);
        return;
    }
    if (!interrupted)
        return;
    interrupted = false;
    bool scriptsHeard = scriptSoundsInterrupted;
    if (paused)
        resumeAll();
    if (scriptsHeard)
        ExternalInterface::sendGlobalEvent("AudioInterruptionEnd", std::nullopt, &nativeContext);
    scriptSoundsInterrupted = false;
}

}  // namespace velmo
