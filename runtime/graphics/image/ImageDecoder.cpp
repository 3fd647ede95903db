#include "runtime/graphics/image/ImageDecoder.h"

#include <cstdio>

#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/graphics/PixelRows.h"
#include "runtime/graphics/image/PixelFormats.h"
#include "runtime/graphics/image/PngCodec.h"
#include "runtime/graphics/image/StbCodecs.h"

namespace velmo {

namespace {

constexpr const char* kLoadFailure = "Could not load image ";

bool checkHeader(const stb::ImageInfo& info, ImageHeader& header, std::string& reason) {
    if (info.width < 1 || info.height < 1 || info.channels < 1 || info.channels > 4) {
        reason = "unsupported image layout";
        return false;
    }
    if (uint64_t(info.width) * uint64_t(info.height) > kMaxImagePixels) {
        reason = "image too large (" + std::to_string(info.width) + "x" +
                 std::to_string(info.height) + " pixels)";
        return false;
    }
    header.width = info.width;
    header.height = info.height;
    header.channels = info.channels;
    return true;
}

ByteBuffer readImageFile(const std::string& path) {
    return FileUtils::shared().readFileWithCharset(path, true, std::string());
}

// Steps after decoding: premultiply, flip, convert.
ByteBuffer finishPixels(ByteBuffer pixels, int32_t width, int32_t height, GLenum type,
                        int channels, bool premultiply, bool flip) {
    if (channels == 4 && premultiply)
        premultiplyAlpha(pixels.data(), pixels.data(), width, height, 1);
    if (flip)
        flipRows(pixels.data(), pixels.data(), size_t(width) * size_t(channels), size_t(height));
    if (type == GL_UNSIGNED_BYTE)
        return pixels;
    return convertPixels(pixels.data(), width, height, channels, type);
}

}  // namespace

bool probeImageBytes(const void* bytes, uint64_t length, ImageHeader& header,
                     std::string& reason) {
    if (!bytes || length == 0) {
        reason = "no image data";
        return false;
    }
    stb::ImageInfo info;
    if (!stb::infoFromMemory(bytes, length, info)) {
        reason = stb::failureReason();
        return false;
    }
    return checkHeader(info, header, reason);
}

bool probeImageFile(const std::string& path, ImageHeader& header, std::string& reason) {
    if (path.empty()) {
        reason = "can't fopen";
        return false;
    }
    // Only an absolute path is a disk path; a relative one names a package or bundle entry.
    if (FILE* file = path[0] == '/' ? fopen(path.c_str(), "rb") : nullptr) {
        stb::ImageInfo info;
        bool read = stb::infoFromFile(file, info);
        fclose(file);
        if (read)
            return checkHeader(info, header, reason);
    }
    ByteBuffer bytes = readImageFile(path);
    if (bytes.isNull()) {
        reason = "can't fopen";
        return false;
    }
    return probeImageBytes(bytes.data(), bytes.size(), header, reason);
}

ByteBuffer decodeImagePixels(const void* bytes, uint64_t length, int32_t& width, int32_t& height,
                             GLenum type, int channels, bool premultiply, bool flip,
                             PixelDecoder decoder) {
    if (channels < 1 || channels > 4) {
        VELMO_LOGE("%s%s", kLoadFailure, "no channel count for the pixel format");
        return ByteBuffer();
    }
    ImageHeader header;
    std::string reason;
    stb::ImageInfo info;
    if (stb::infoFromMemory(bytes, length, info) && !checkHeader(info, header, reason)) {
        VELMO_LOGE("%s%s", kLoadFailure, reason.c_str());
        return ByteBuffer();
    }
    ByteBuffer pixels;
    int w = 0, h = 0;
    if (decoder == PixelDecoder::StbThenPng) {
        if (uint8_t* decoded = stb::loadFromMemory(bytes, length, channels, w, h))
            pixels.fastSet(decoded, uint64_t(w) * uint64_t(h) * uint64_t(channels));
        else
            reason = stb::failureReason();
    }
    if (pixels.isNull()) {
        int32_t pw = 0, ph = 0;
        pixels = PngReader::decode(bytes, length, channels, pw, ph);
        w = pw;
        h = ph;
        if (pixels.isNull()) {
            VELMO_LOGE("%s%s", kLoadFailure, reason.empty() ? "not a PNG libpng reads" : reason.c_str());
            return ByteBuffer();
        }
    }
    width = w;
    height = h;
    return finishPixels(std::move(pixels), w, h, type, channels, premultiply, flip);
}

ByteBuffer decodeImageFile(const std::string& path, int32_t& width, int32_t& height, GLenum type,
                           int channels, bool premultiply, bool flip) {
    if (path.empty())
        return ByteBuffer();
    ByteBuffer bytes = readImageFile(path);
    if (bytes.isNull()) {
        VELMO_LOGE("%s%s (%s)", kLoadFailure, "can't fopen", path.c_str());
        return ByteBuffer();
    }
    return decodeImagePixels(bytes.data(), bytes.size(), width, height, type, channels,
                             premultiply, flip);
}

}  // namespace velmo
