/*
 * Tracks the engine's players and the list of presented controllers. update advances each
 * registered player, and draw shows the shown controller's player through a single VideoOverlay,
 * releasing its GL objects once nothing is shown. drawn remembers whose picture the overlay holds,
 * so a switch of player starts from black. dismissAll, also run by the destructor, detaches every
 * player and forgets all registrations.
 */
#include "runtime/media/VideoStage.h"

#include <algorithm>

#include "runtime/graphics/GLContext.h"
#include "runtime/media/VideoPlayer.h"
#include "runtime/media/VideoViewHolder.h"

namespace velmo {

namespace {

template <class T>
void eraseValue(std::vector<T*>& list, const T* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

VideoStage::VideoStage(AudioEngine* engine) : engine(engine) {}

VideoStage::~VideoStage() {
    dismissAll();
}

void VideoStage::addPlayer(VideoPlayer* player) {
    if (std::find(players.begin(), players.end(), player) == players.end())
        players.push_back(player);
}

void VideoStage::removePlayer(VideoPlayer* player) {
    eraseValue(players, player);
    if (drawn == player)
        drawn = nullptr;
}

void VideoStage::present(VelmoAVPlayerViewController* controller) {
    eraseValue(presented, controller);
    // Erasing first moves a controller that is already presented to the end instead of listing it
    // twice.
    presented.push_back(controller);
}

void VideoStage::remove(VelmoAVPlayerViewController* controller) {
    eraseValue(presented, controller);
}

bool VideoStage::isPresented(const VelmoAVPlayerViewController* controller) const {
    return std::find(presented.begin(), presented.end(), controller) != presented.end();
}

bool VideoStage::dismissShown() {
    VelmoAVPlayerViewController* top = shown();
    if (!top)
        return false;
    top->dismiss();
    return true;
}

void VideoStage::update() {
    // Iterates a copy and checks membership again, so a player removed while the loop runs is
    // skipped rather than advanced.
    for (VideoPlayer* player : std::vector<VideoPlayer*>(players)) {
        if (std::find(players.begin(), players.end(), player) != players.end())
            player->advance();
    }
}

bool VideoStage::draw(GLContext* window) {
    VelmoAVPlayerViewController* top = shown();
    if (!top) {
        // The GL objects are freed only when a window can be made current, since releaseGL needs
        // the window context.
        if (overlay.hasGLObjects() && window) {
            window->makeCurrent();
            overlay.releaseGL();
        }
        drawn = nullptr;
        return false;
    }
    if (!window)
        return false;
    window->makeCurrent();
    VideoPlayer* player = top->player();
    // Another player's picture must not linger, so the overlay shows black until this player's
    // first fresh picture.
    if (player != drawn) {
        overlay.clearPicture();
        drawn = player;
    }
    if (const platform::VideoPicture* picture = player ? player->takeFreshPicture() : nullptr)
        overlay.upload(*picture);
    return overlay.draw(window);
}

void VideoStage::pauseAll() {
    for (VideoPlayer* player : players)
        player->suspend();
}

void VideoStage::resumeAll() {
    for (VideoPlayer* player : players)
        player->unsuspend();
}

void VideoStage::dismissAll() {
    presented.clear();
    // Detaching clears each player's engine pointer, so a player destroyed later does not call
    // removePlayer on this stage.
    for (VideoPlayer* player : std::vector<VideoPlayer*>(players))
        player->detach();
    players.clear();
    drawn = nullptr;
}

}  // namespace velmo
