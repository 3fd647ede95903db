#pragma once
// Where videos show over the game, one per native context (its audio engine holds it): the
// player view controllers presented full screen, the last one on top, and every video player of
// the context. Stands for the player's root view controller presenting modally.
//
// The engine's update advances the players; the tick's overlay step draws the top controller's
// picture (VideoOverlay). Escape on the desktop, or a headless input event, dismisses the top
// controller as a user's swipe would. Main thread only.

#include <vector>

#include "runtime/media/VideoOverlay.h"

namespace velmo {

class AudioEngine;
class GLContext;
class VelmoAVPlayerViewController;
class VideoPlayer;

class VideoStage {
public:
    explicit VideoStage(AudioEngine* engine);
    ~VideoStage();
    VideoStage(const VideoStage&) = delete;
    VideoStage& operator=(const VideoStage&) = delete;

    void addPlayer(VideoPlayer* player);
    void removePlayer(VideoPlayer* player);
    // Shows the controller on top (again on top when it shows already).
    void present(VelmoAVPlayerViewController* controller);
    // Takes it off, without telling it.
    void remove(VelmoAVPlayerViewController* controller);
    VelmoAVPlayerViewController* shown() const { return presented.empty() ? nullptr : presented.back(); }
    bool isPresented(const VelmoAVPlayerViewController* controller) const;
    // The user dismisses the top controller; false when none shows.
    bool dismissShown();

    void update();
    // Draws the top controller's picture; false when nothing shows (its GL objects go then).
    bool draw(GLContext* window);
    void pauseAll();
    void resumeAll();
    // The engine goes: every controller leaves unannounced and every player goes silent.
    void dismissAll();

private:
    AudioEngine* engine;
    std::vector<VideoPlayer*> players;
    std::vector<VelmoAVPlayerViewController*> presented;
    VideoOverlay overlay;
    const VideoPlayer* drawn = nullptr;
};

}  // namespace velmo
