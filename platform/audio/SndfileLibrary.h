#pragma once
// libsndfile, loaded by the first sound file read or written rather than with the program: it
// brings the FLAC, Vorbis, Opus, MP3 and LAME libraries, which the dynamic loader would map and
// relocate before main runs, on every start. Sound files are read on the audio task thread and
// the mix's WAV file opened on the audio device's worker, so the load never falls on the main
// thread's start.
//
// The functions are libsndfile's own, taken by name: `sndfile()->sf_open(...)`.

#include <sndfile.h>

#include "platform/foundation/LoadedLibraries.h"

#define VELMO_SNDFILE_FUNCTIONS(X) \
    X(sf_close)                    \
    X(sf_command)                  \
    X(sf_error)                    \
    X(sf_format_check)             \
    X(sf_open)                     \
    X(sf_open_virtual)             \
    X(sf_readf_short)              \
    X(sf_seek)                     \
    X(sf_writef_float)

namespace velmo::platform {

struct SndfileLibrary {
    VELMO_SNDFILE_FUNCTIONS(VELMO_FUNCTION_POINTER)
};

// libsndfile's functions, the library loaded by the first call (from any thread; later calls
// wait for it and share the result). Null, with the reason logged once, when the library or a
// function is missing: a file is then one libsndfile cannot read (FFmpeg may still), and no WAV
// file is written.
const SndfileLibrary* sndfile();

}  // namespace velmo::platform
