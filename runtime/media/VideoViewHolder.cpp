/*
 * Connects a NativeVideo to a VideoPlayer shown over the game. The view creates its holder, and
 * the holder creates its controller at once. The player is made lazily by the first setFilePath
 * and handed to the controller, which finds the VideoStage only through that player. Player
 * notices reach the on… handlers through the observer set in addObs, and those handlers call the
 * native's listeners through send. A user dismissal runs dismiss, then viewWillDisappear, then
 * onControlDismissing, while destroy cuts the link back to the view before doing anything else.
 */
#include "runtime/media/VideoViewHolder.h"

#include "runtime/context/NativeContext.h"
#include "runtime/media/AudioEngine.h"
#include "runtime/media/NativeVideo.h"
#include "runtime/media/VideoPlayer.h"
#include "runtime/media/VideoStage.h"

namespace velmo {

// ---- VideoView ----------------------------------------------------------------------------------

VideoView::VideoView(NativeVideo* video) : video(video), holder(VideoViewHolder::initWithVideoView(this)) {}

VideoView::~VideoView() {
    if (holder)
        holder->destroy();
    holder.reset();
}

// ---- VideoViewHolder ----------------------------------------------------------------------------

std::unique_ptr<VideoViewHolder> VideoViewHolder::initWithVideoView(VideoView* view) {
    // The holder must exist before its controller, since the controller keeps this raw pointer;
    // moving the unique_ptr out on return leaves that address unchanged.
    std::unique_ptr<VideoViewHolder> holder(new VideoViewHolder(view));
    holder->avPlayerViewController = VelmoAVPlayerViewController::initWidthVideoViewHolder(holder.get());
    return holder;
}

VideoViewHolder::VideoViewHolder(VideoView* view) : videoView(view) {}

VideoViewHolder::~VideoViewHolder() {
    destroy();
}

void VideoViewHolder::destroy() {
    // Nothing reaches the native from here on.
    videoView = nullptr;
    if (avPlayerViewController)
        avPlayerViewController->removeQuietly();
    if (avPlayer)
        avPlayer->pause();
    removeObs();
}

// After destroy, videoView is null, so late notices send nothing.
void VideoViewHolder::send(int event) {
    if (videoView && videoView->video)
        videoView->video->dispatchEvent(event);
}

void VideoViewHolder::addObs() {
    if (!avPlayer)
        return;
    // The lambda captures this; removeObs in destroy clears it whenever an item has been set,
    // which is the only time addObs installs one.
    avPlayer->setObserver([this](VideoPlayer::Notice notice) {
        switch (notice) {
        case VideoPlayer::Notice::Ready: onVideoCanPlay(); break;
        // Both failure notices reach the native as kVideoError.
        case VideoPlayer::Notice::Failed:
        case VideoPlayer::Notice::FailedToPlayToEnd: onPlayStateChanged(); break;
        case VideoPlayer::Notice::PlayedToEnd: onVideoEnded(); break;
        }
    });
}

void VideoViewHolder::removeObs() {
    if (avPlayer && hasItem)
        avPlayer->setObserver(nullptr);
}

// Each call detaches the observer, swaps the item, clears the ended mark and reattaches. Only the
// first call creates the player, on the current context's audio engine, with the volume stored so
// far.
void VideoViewHolder::setFilePath(const std::string& path) {
    removeObs();
    if (!avPlayer) {
        avPlayer = std::make_unique<VideoPlayer>(AudioEngine::of(NativeContext::current()));
        avPlayer->setVolume(volume);
        avPlayerViewController->setPlayer(avPlayer.get());
    }
    avPlayer->replaceItem(path);
    hasItem = true;
    itemPlayEnd = false;
    addObs();
}

void VideoViewHolder::playWithXYWidthHeight(int, int, int, int) {
    if (!avPlayer)
        return;
    // A video that has ended starts from 0 again: after kVideoEnded, the next play seeks to 0
    // before presenting.
    if (itemPlayEnd) {
        setCurrentTime(0);
        itemPlayEnd = false;
    }
    avPlayerViewController->present();
    avPlayer->play();
}

void VideoViewHolder::pause() {
    if (avPlayer)
        avPlayer->pause();
}

// Only pauses, and the controller stays on the stage.
void VideoViewHolder::close() {
    pause();
}

float VideoViewHolder::getDuration() {
    return avPlayer ? float(avPlayer->duration()) : 0.0f;
}

void VideoViewHolder::setCurrentTime(float seconds) {
    if (avPlayer)
        avPlayer->seek(seconds);
}

float VideoViewHolder::getCurrentTime() {
    return avPlayer ? float(avPlayer->currentTime()) : 0.0f;
}

void VideoViewHolder::setVolume(float value) {
    // Negative values become 0 (for example, -0.5 gives 0), and there is no upper clamp. The value
    // is stored even without a player so that setFilePath can apply it later.
    volume = value < 0 ? 0 : value;
    if (avPlayer)
        avPlayer->setVolume(volume);
}

float VideoViewHolder::getVolume() {
    return volume;
}

void VideoViewHolder::onVideoCanPlay() {
    // The native is marked ready before its canplay listeners run.
    if (videoView && videoView->video)
        videoView->video->markReady();
    send(kVideoCanplay);
}

void VideoViewHolder::onVideoEnded() {
    if (!avPlayer)
        return;
    itemPlayEnd = true;
    send(kVideoEnded);
}

void VideoViewHolder::onControlDismissing() {
    if (!avPlayer)
        return;
    // Off the screen the video does not go on playing unseen.
    avPlayer->pause();
    // If playback already reached the end, a dismissal sends no second kVideoEnded. Otherwise the
    // dismissal counts as the end, so the next play restarts from 0.
    if (itemPlayEnd)
        return;
    itemPlayEnd = true;
    send(kVideoEnded);
}

void VideoViewHolder::onPlayStateChanged() {
    if (avPlayer)
        send(kVideoError);
}

// ---- VelmoAVPlayerViewController ----------------------------------------------------------------

std::unique_ptr<VelmoAVPlayerViewController> VelmoAVPlayerViewController::initWidthVideoViewHolder(
    VideoViewHolder* holder) {
    return std::unique_ptr<VelmoAVPlayerViewController>(new VelmoAVPlayerViewController(holder));
}

VelmoAVPlayerViewController::~VelmoAVPlayerViewController() {
    removeQuietly();
}

void VelmoAVPlayerViewController::present() {
    // Without a player, or a player with no stage, nothing is shown.
    if (VideoStage* stage = avPlayer ? avPlayer->stage() : nullptr)
        stage->present(this);
}

bool VelmoAVPlayerViewController::isPresented() const {
    VideoStage* stage = avPlayer ? avPlayer->stage() : nullptr;
    return stage && stage->isPresented(this);
}

void VelmoAVPlayerViewController::dismiss() {
    if (!isPresented())
        return;
    removeQuietly();
    // viewWillDisappear acts only while this flag is set, that is, only after a user dismissal.
    beingDismissed = true;
    // Last: the listeners it leads to may free this controller.
    viewWillDisappear(true);
}

void VelmoAVPlayerViewController::removeQuietly() {
    if (VideoStage* stage = avPlayer ? avPlayer->stage() : nullptr)
        stage->remove(this);
}

void VelmoAVPlayerViewController::viewWillDisappear(bool) {
    if (!beingDismissed || !videoViewHolder)
        return;
    // The flag is cleared before the holder hears of it, so a repeated call does nothing.
    beingDismissed = false;
    videoViewHolder->onControlDismissing();
}

}  // namespace velmo
