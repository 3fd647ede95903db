#pragma once
// Opens a local media file with FFmpeg, and nothing else: the game's sounds and videos are
// downloaded by the runtime's loader (trust rule, certificate checks, cache) and played from
// their local copies. FFmpeg's own protocols would fetch a URL given as the name ("http://...",
// "tcp:", "concat:") past all of that; a file's nested opens (a playlist's parts) are held to the
// file protocol too, narrower than the file, crypto and data protocols FFmpeg allows them.

#include <string>

#include "platform/ffmpeg/FfmpegLibrary.h"

namespace velmo::platform {

// Whether FFmpeg would read `name` as a protocol's ("http:", "tcp:", "concat:"...; "file:" is
// none): a letter, then letters, digits, "+", "-" or ".", then ":".
bool namesAnFfmpegProtocol(const std::string& name);

// avformat_open_input for the local file `path` (a "file:" prefix is allowed). A name that reads
// as another protocol's fails with a log line naming `what` ("Video", "Sound"); so does any
// nested open of a protocol other than the file's. Answers FFmpeg's result (negative: failed).
int openLocalMediaFile(const FfmpegLibrary& av, AVFormatContext** format, const std::string& path,
                       const char* what);

}  // namespace velmo::platform
