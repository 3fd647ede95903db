#pragma once
// How the media system joins the runtime: the audio engine behind the native context's media
// seam, and the script class NativeAudio in the Audio binding group. The one start-up place of
// the hosts calls useMedia; a host picks where the sound goes with setAudioOutput (AudioDevice.h).

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

struct NativeContextFactories;

// Installs the NativeAudio constructor on the target (velmo_native).
void registerMediaClasses(JSContextRef context, JSObjectRef target);

// The audio engine factory and the Audio binding group.
void useMedia(NativeContextFactories& factories);

}  // namespace velmo
