#pragma once
// The script class "NativeVideo": one video of a script, played over the game by its
// VideoViewHolder, with four listener lists ("canplay", "ended", "error", "waiting"; the last is
// never sent). The browser script's video element is built on it.
//
// What scripts see:
//   load ()                 opens `src` (a local file); "canplay" when it can play, "error"
//                           when it cannot (the object stays usable, a new load may follow)
//   play ()                 only after the first "canplay": shows the video over the game
//                           and plays it; after the end it starts again from the beginning
//   the end, a dismissal    "ended" once (Escape, or the headless key event, dismisses)
//   volume                  the video's own gain, 1 until set; the machine's volume is never
//                           touched
// A NativeVideo that goes while its video shows takes the video off the screen and hears
// nothing more. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/script/EventListenerList.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

class VideoView;

class NativeVideo : public ScriptClass<NativeVideo> {
    VELMO_NATIVE_CLASS(NativeVideo, CoreObject)
    static JSClassRef scriptClass();
    // The script constructor's native.
    static NativeVideo* create();
    ~NativeVideo() override;

    // The event index of a type name: 0 to 3, or 4 for any other name.
    static int eventIndex(const std::string& type);

    void load();
    void play();
    void pause();
    void addEventListener(const std::string& type, ScriptFunctionHolder* listener);
    void removeEventListener(const std::string& type, ScriptFunctionHolder* listener);
    int32_t getWidth() const { return width; }
    void setWidth(int32_t value) { width = value; }
    int32_t getHeight() const { return height; }
    void setHeight(int32_t value) { height = value; }
    float getVolume() const;
    void setVolume(float volume);
    float getCurrentTime() const;
    void setCurrentTime(float seconds);
    float getDuration() const;
    // Up to the first NUL, as scripts read it.
    std::string getSrc() const { return std::string(src.c_str()); }
    void setSrc(const std::string& value) { src = value; }

    // ---- From the holder --------------------------------------------------------------------
    void markReady() { ready = true; }
    bool isReady() const { return ready; }
    void dispatchEvent(int index);
    VideoView* getView() const { return view.get(); }
    size_t listenerCount(int index) const;

private:
    NativeVideo();

    EventListenerList listeners[4];
    std::unique_ptr<VideoView> view;
    std::string src;
    bool ready = false;
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace velmo
