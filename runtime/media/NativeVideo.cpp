/*
 * Backs the script object with a VideoView it owns and four listener lists indexed by event name.
 * Playback calls go straight through the view's holder, and play is held back until markReady has
 * set the ready flag. eventIndex maps event names to indices 0 to 3 and any other name to 4, which
 * every method here treats as no list.
 */
#include "runtime/media/NativeVideo.h"

#include "runtime/media/VideoViewHolder.h"

namespace velmo {

namespace {

constexpr const char* kEventNames[] = {"canplay", "ended", "error", "waiting"};
constexpr int kEventCount = 4;

}  // namespace

NativeVideo* NativeVideo::create() {
    return new NativeVideo();
}

NativeVideo::NativeVideo() : view(std::make_unique<VideoView>(this)) {}

// Listeners are cleared before the view goes, so any dispatch while the view is being reset finds
// empty lists.
NativeVideo::~NativeVideo() {
    for (EventListenerList& list : listeners)
        list.clear();
    // The view takes the video off the screen and leaves this object unreachable first.
    view.reset();
}

int NativeVideo::eventIndex(const std::string& type) {
    for (int i = 0; i < kEventCount; ++i) {
        if (type == kEventNames[i])
            return i;
    }
    // kEventCount doubles as the "no such event" index. For example "play" matches none of the
    // four names and returns 4, which add, remove, dispatch and listenerCount all reject.
    return kEventCount;
}

void NativeVideo::load() {
    view->holder->load(src);
}

void NativeVideo::play() {
    // Before markReady, play does nothing. The width and height last set pass through as the
    // rectangle, and they are 0 by 0 until a script sets them.
    if (ready)
        view->holder->playWithXYWidthHeight(0, 0, width, height);
}

void NativeVideo::pause() {
    view->holder->pause();
}

void NativeVideo::addEventListener(const std::string& type, ScriptFunctionHolder* listener) {
    int index = eventIndex(type);
    if (index < kEventCount)
        listeners[index].add(listener, nullptr);
}

void NativeVideo::removeEventListener(const std::string& type, ScriptFunctionHolder* listener) {
    int index = eventIndex(type);
    if (index < kEventCount)
        listeners[index].remove(listener, nullptr);
}

float NativeVideo::getVolume() const {
    return view->holder->getVolume();
}

void NativeVideo::setVolume(float volume) {
    view->holder->setVolume(volume);
}

float NativeVideo::getCurrentTime() const {
    return view->holder->getCurrentTime();
}

void NativeVideo::setCurrentTime(float seconds) {
    view->holder->setCurrentTime(seconds);
}

float NativeVideo::getDuration() const {
    return view->holder->getDuration();
}

void NativeVideo::dispatchEvent(int index) {
    if (index < 0 || index >= kEventCount)
        return;
    // A listener may drop the last reference to this object.
    ObjectRef<NativeVideo> hold(this);
    listeners[index].dispatch(0, nullptr);
}

// An index out of range gives 0 instead of reading past the array.
size_t NativeVideo::listenerCount(int index) const {
    return index >= 0 && index < kEventCount ? listeners[index].size() : 0;
}

}  // namespace velmo
