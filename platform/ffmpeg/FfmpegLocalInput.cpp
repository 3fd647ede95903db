#include "platform/ffmpeg/FfmpegLocalInput.h"

#include <cctype>

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

bool namesAnFfmpegProtocol(const std::string& name) {
    size_t colon = name.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return name.compare(0, colon, "file") != 0;
}

int openLocalMediaFile(const FfmpegLibrary& av, AVFormatContext** format, const std::string& path,
                       const char* what) {
    if (namesAnFfmpegProtocol(path)) {
        systemLog("%s: %s is no local file; only downloaded copies play", what, path.c_str());
        return AVERROR(EINVAL);
    }
    // Through the file protocol whatever the name holds ("a:b.mp4" is a file too); the list of
    // allowed protocols goes down to every open the demuxer makes for the file's parts.
    std::string local = path.rfind("file:", 0) == 0 ? path : "file:" + path;
    AVDictionary* options = nullptr;
    if (av.av_dict_set(&options, "protocol_whitelist", "file", 0) < 0)
        return AVERROR(ENOMEM);
    int result = av.avformat_open_input(format, local.c_str(), nullptr, &options);
    av.av_dict_free(&options);
    return result;
}

}  // namespace velmo::platform
