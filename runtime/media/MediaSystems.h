#pragma once
// How the media system joins the runtime: the audio engine behind the native context's media
// seam (with the videos shown over the game), and the script classes NativeAudio and NativeVideo
// in the Audio binding group. The one start-up place of
// the hosts calls useMedia; a host picks where the sound goes with setAudioOutput (AudioDevice.h).

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

class NativeContext;
struct NativeContextFactories;

// Installs the NativeAudio and NativeVideo constructors on the target (velmo_native).
void registerMediaClasses(JSContextRef context, JSObjectRef target);

// The user dismisses the video shown over the context's game (Escape); false when none shows.
bool dismissShownVideo(NativeContext* context);

// The audio engine factory and the Audio binding group.
void useMedia(NativeContextFactories& factories);

}  // namespace velmo
