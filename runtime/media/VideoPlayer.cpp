/*
 * Drives one decoder item. replaceItem starts it, onItemEvent reacts to its ready and failure
 * events, and the stage calls advance each update to take the picture that is due and to detect
 * the end. While soundClock is set, time comes from the sound's position; otherwise it is
 * anchorSeconds plus the steady-clock time since anchorNanos. pause, seek and suspend fold the
 * running clock back into anchorSeconds. itemSerial is shared with posted end notices, so
 * replacing the item or destroying the player silences notices already queued.
 */
#include "runtime/media/VideoPlayer.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/Logger.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/media/AudioEngine.h"
#include "runtime/media/VideoSound.h"
#include "runtime/media/VideoStage.h"

namespace velmo {

namespace {

using platform::VideoDecoder;

// Pictures larger than the GL textures take are scaled down to this side without a GL context.
constexpr int kDefaultTextureSide = 4096;
// How long the main thread waits for the decoder on a loopback device, where every frame must
// show what a stepped clock says.
constexpr int kLoopbackWaitMillis = 2000;
// The tolerance used when comparing the clock with the end of the last shown picture.
constexpr double kSameTime = 1e-6;

int largestTextureSide(AudioEngine* engine) {
    GLContext* gl = engine ? engine->context().getGLContext() : nullptr;
    int side = gl ? gl->getMaxTextureSize() : 0;
    // A missing engine or context, or a reported size of 0, falls back to 4096.
    return side > 0 ? side : kDefaultTextureSide;
}

}  // namespace

VideoPlayer::VideoPlayer(AudioEngine* engine) : engine(engine), itemSerial(std::make_shared<uint64_t>(1)) {
    if (engine)
        engine->videoStage().addPlayer(this);
}

VideoPlayer::~VideoPlayer() {
    *itemSerial = 0;
    sound.reset();
    item.reset();
    if (engine)
        engine->videoStage().removePlayer(this);
}

void VideoPlayer::detach() {
    sound.reset();
    if (item)
        item->discardSound();
    soundClock = false;
    soundPrimed = false;
    engine = nullptr;
}

VideoStage* VideoPlayer::stage() const {
    return engine ? &engine->videoStage() : nullptr;
}

int64_t VideoPlayer::nowNanos() const {
    return platform::Clock::current().steadyNanos();
}

int VideoPlayer::waitMillis() const {
    return engine && engine->isLoopback() ? kLoopbackWaitMillis : 0;
}

// ---- The item -----------------------------------------------------------------------------------

void VideoPlayer::replaceItem(const std::string& path) {
    // Bumping the serial cancels notices posted for the old item.
    ++*itemSerial;
    // The sound keeps a pointer to the decoder, so it goes before the assignment below destroys
    // the old item.
    sound.reset();
    item = std::make_unique<VideoDecoder>(path, largestTextureSide(engine));
    ready = playing = soundPrimed = soundClock = fresh = false;
    anchorSeconds = shownUntil = 0;
    picture = platform::VideoPicture();
    item->start([this](VideoDecoder::Event event) { onItemEvent(event); });
}

void VideoPlayer::onItemEvent(VideoDecoder::Event event) {
    switch (event) {
    case VideoDecoder::Event::Ready:
        ready = true;
        // Without a free source the sound is dropped and the item's sound is discarded, so the
        // video plays silent on the wall clock.
        if (item->hasSound()) {
            sound = std::make_unique<VideoSound>(engine, item.get());
            if (!sound->hasSource()) {
                if (engine && engine->hasDevice())
                    VELMO_LOGW("Video: no free sound source, the video plays silent");
                sound.reset();
                item->discardSound();
            } else {
                sound->setGain(volume);
            }
        }
        // A play called before ready only set playing, so the clock starts here.
        if (playing)
            startClock();
        notify(Notice::Ready);
        break;
    case VideoDecoder::Event::Failed:
        playing = false;
        notify(Notice::Failed);
        break;
    case VideoDecoder::Event::FailedToPlayToEnd:
        notify(Notice::FailedToPlayToEnd);
        break;
    }
}

void VideoPlayer::notify(Notice notice) {
    // A copy: the observer may replace the item or end the player.
    Observer call = observer;
    if (call)
        call(notice);
}

double VideoPlayer::duration() const {
    return item && ready ? item->duration() : 0;
}

// ---- Playing ------------------------------------------------------------------------------------

void VideoPlayer::startClock() {
    anchorNanos = nowNanos();
    soundClock = false;
    if (!sound)
        return;
    soundClock = true;
    // After a pause the sound's queue is still in place and it resumes. After a first start or a
    // seek it starts fresh at anchorSeconds.
    if (soundPrimed) {
        sound->resume();
        return;
    }
    sound->start(anchorSeconds);
    soundPrimed = true;
}

void VideoPlayer::play() {
    if (!item || playing)
        return;
    playing = true;
    // Before ready, or while suspended, playing is only marked. onItemEvent or unsuspend starts
    // the clock later.
    if (ready && !suspended)
        startClock();
}

void VideoPlayer::pause() {
    if (!playing)
        return;
    // Freezes the clock where it stood, so currentTime keeps returning that value while paused.
    anchorSeconds = currentTime();
    playing = false;
    if (sound)
        sound->pause();
}

void VideoPlayer::seek(double seconds) {
    if (!item)
        return;
    // Negative targets clamp to 0. shownUntil is cleared so the end check does not rely on a
    // picture from before the seek.
    anchorSeconds = std::max(seconds, 0.0);
    shownUntil = 0;
    item->seek(anchorSeconds);
    if (sound)
        sound->stop();
    // The stopped sound must start again at the new position rather than resume.
    soundPrimed = false;
    if (playing && ready && !suspended)
        startClock();
}

double VideoPlayer::currentTime() {
    if (!playing || !ready || suspended)
        return anchorSeconds;
    // sound is non-null whenever soundClock is set. startClock sets the flag only with a sound,
    // and detach and replaceItem clear both.
    if (soundClock)
        return sound->position();
    // For example, anchored at 3 s with 1.5e9 ns elapsed, this gives 4.5 s.
    return anchorSeconds + double(nowNanos() - anchorNanos) / 1e9;
}

void VideoPlayer::setVolume(float value) {
    volume = std::max(value, 0.0f);
    if (sound)
        sound->setGain(volume);
}

void VideoPlayer::suspend() {
    if (suspended)
        return;
    anchorSeconds = currentTime();
    suspended = true;
    if (sound)
        sound->pause();
}

void VideoPlayer::unsuspend() {
    if (!suspended)
        return;
    suspended = false;
    if (playing && ready)
        startClock();
}

// ---- The stage's step ---------------------------------------------------------------------------

void VideoPlayer::advance() {
    if (!item || !ready || !playing || suspended)
        return;
    double now = currentTime();
    if (soundClock && sound->finished()) {
        // The sound is over; the pictures go on by the wall clock from where it ended.
        anchorSeconds = now;
        anchorNanos = nowNanos();
        soundClock = false;
    }
    // waitMillis is 2000 on a loopback device, so there the main thread may block for the due
    // picture. Elsewhere it takes only what is already decoded.
    if (item->hasPictures() && item->takePicture(now, picture, waitMillis())) {
        fresh = true;
        shownUntil = picture.time + picture.duration;
    }
    // The end needs all three conditions: the item drained, the sound no longer the clock, and the
    // clock past the last picture. For example, a last picture at 9.96 s lasting 0.04 s holds the
    // end until the clock reaches 10 s less the tolerance.
    if (!item->drained() || soundClock || now + kSameTime < shownUntil)
        return;
    anchorSeconds = now;
    playing = false;
    soundPrimed = false;
    if (sound)
        sound->stop();
    // The notice runs later from the main queue rather than inside advance, and it compares the
    // serial captured now with the one current then.
    platform::MainQueue::post([token = itemSerial, serial = *itemSerial, this] {
        if (*token == serial)
            notify(Notice::PlayedToEnd);
    });
}

const platform::VideoPicture* VideoPlayer::takeFreshPicture() {
    if (!fresh)
        return nullptr;
    // Clearing fresh hands each picture out once. The pointer stays valid until a later advance
    // overwrites picture.
    fresh = false;
    return &picture;
}

}  // namespace velmo
