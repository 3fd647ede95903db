#pragma once
// The bridge between a NativeVideo and the player shown over the game, as the script class
// expects it: VideoView (the native's side), VideoViewHolder (the player's side, standing for the
// platform object that owned the AVPlayer, its item and the player view controller) and
// VelmoAVPlayerViewController (the full-screen controller).
//
// Ownership is plain: the NativeVideo owns its VideoView, the view owns its holder, the holder
// owns its player and its controller, and the controller and the holder point back without
// owning. destroy (the NativeVideo going) clears the holder's pointer back to the view first, so
// nothing reaches the NativeVideo afterwards, then takes the controller off the screen without a
// word, and stops the player, whose posted notices then go nowhere.
//
// The stand-in has no playback controls: the picture fills the window aspect-fit over black, and
// the user's only control is dismissal (Escape, or the headless host's key event). Main thread.

#include <memory>
#include <string>

namespace velmo {

class NativeVideo;
class VelmoAVPlayerViewController;
class VideoPlayer;
class VideoViewHolder;

// Event indices of NativeVideo's listener lists.
enum VideoEvent : int { kVideoCanplay = 0, kVideoEnded = 1, kVideoError = 2, kVideoWaiting = 3 };

class VideoView {
public:
    explicit VideoView(NativeVideo* video);
    // Sends destroy to the holder, then frees it.
    ~VideoView();
    VideoView(const VideoView&) = delete;
    VideoView& operator=(const VideoView&) = delete;

    NativeVideo* video;
    std::unique_ptr<VideoViewHolder> holder;
};

class VideoViewHolder {
public:
    static std::unique_ptr<VideoViewHolder> initWithVideoView(VideoView* view);
    ~VideoViewHolder();
    VideoViewHolder(const VideoViewHolder&) = delete;
    VideoViewHolder& operator=(const VideoViewHolder&) = delete;

    void destroy();
    void addObs();
    void removeObs();
    void setFilePath(const std::string& path);
    void load(const std::string& path) { setFilePath(path); }
    // The four numbers are not used: the controller fills the window.
    void playWithXYWidthHeight(int x, int y, int width, int height);
    void pause();
    void close();
    float getDuration();
    void setCurrentTime(float seconds);
    float getCurrentTime();
    void setVolume(float volume);
    float getVolume();

    // What the player and the controller report.
    void onVideoCanPlay();
    void onVideoEnded();
    void onControlDismissing();
    void onPlayStateChanged();

    // For tests.
    VideoPlayer* player() const { return avPlayer.get(); }
    VelmoAVPlayerViewController* controller() const { return avPlayerViewController.get(); }
    bool isItemPlayEnd() const { return itemPlayEnd; }

private:
    explicit VideoViewHolder(VideoView* view);
    // Calls the native's listeners of the event, while the native is there.
    void send(int event);

    VideoView* videoView;
    bool hasItem = false;
    float volume = 1;
    std::unique_ptr<VideoPlayer> avPlayer;
    std::unique_ptr<VelmoAVPlayerViewController> avPlayerViewController;
    bool itemPlayEnd = false;
};

class VelmoAVPlayerViewController {
public:
    // (The selector's own spelling.)
    static std::unique_ptr<VelmoAVPlayerViewController> initWidthVideoViewHolder(VideoViewHolder* holder);
    ~VelmoAVPlayerViewController();
    VelmoAVPlayerViewController(const VelmoAVPlayerViewController&) = delete;
    VelmoAVPlayerViewController& operator=(const VelmoAVPlayerViewController&) = delete;

    void setPlayer(VideoPlayer* player) { avPlayer = player; }
    VideoPlayer* player() const { return avPlayer; }
    // Full screen over the game, on top.
    void present();
    bool isPresented() const;
    // The user dismisses it: it leaves the screen and tells the holder (viewWillDisappear).
    void dismiss();
    // Off the screen without a word (the holder is going).
    void removeQuietly();
    void viewWillDisappear(bool animated);

private:
    explicit VelmoAVPlayerViewController(VideoViewHolder* holder) : videoViewHolder(holder) {}

    VideoViewHolder* videoViewHolder;
    VideoPlayer* avPlayer = nullptr;
    bool beingDismissed = false;
};

}  // namespace velmo
