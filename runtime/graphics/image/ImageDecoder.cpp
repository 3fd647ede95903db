/*
 * Turns encoded image bytes into header facts and into decoded pixels, choosing libpng, libjpeg or
 * stb by the leading bytes. A probe runs readHeader and then checkHeader, so the layout and pixel
 * limit are judged on the header alone. A decode repeats that check before any decoder allocates,
 * then finishPixels premultiplies, flips and converts the decoded buffer, in that order. The file
 * variants read the whole file through FileUtils, except probeImageFile, which first tries only
 * the leading 64 KiB of an absolute path.
 */
#include "runtime/graphics/image/ImageDecoder.h"

#include <cstdio>
#include <vector>

#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/graphics/PixelRows.h"
#include "runtime/graphics/image/JpegCodec.h"
#include "runtime/graphics/image/PixelFormats.h"
#include "runtime/graphics/image/PngCodec.h"
#include "runtime/graphics/image/StbCodecs.h"

namespace velmo {

namespace {

constexpr const char* kLoadFailure = "Could not load image ";

bool checkHeader(const stb::ImageInfo& info, ImageHeader& header, std::string& reason) {
    // Zero or negative sides and channel counts outside 1 to 4 are refused here, so the later
    // multiplications never see a side below 1.
    if (info.width < 1 || info.height < 1 || info.channels < 1 || info.channels > 4) {
        reason = "unsupported image layout";
        return false;
    }
    // Both sides are widened to 64 bits before multiplying: 70000 × 70000 is 4.9 billion, which
    // would wrap in 32 bits to about 605 million and could then pass the limit.
    if (uint64_t(info.width) * uint64_t(info.height) > kMaxImagePixels) {
        reason = "image too large (" + std::to_string(info.width) + "x" +
                 std::to_string(info.height) + " pixels)";
        return false;
    }
    // The header is written only after both checks pass, so a refused image leaves the caller's
    // header as it was.
    header.width = info.width;
    header.height = info.height;
    header.channels = info.channels;
    return true;
}

// The header of the picture in `bytes`, read by the decoder of its kind: PNG by libpng, JPEG by
// libjpeg, the rest (GIF, BMP) by stb.
bool readHeader(const void* bytes, uint64_t length, stb::ImageInfo& info, std::string& reason) {
    // Bytes with the PNG or JPEG signature that their own library cannot probe are refused here
    // rather than passed on to stb.
    if (PngReader::isPng(bytes, length)) {
        if (PngReader::probe(bytes, length, info.width, info.height, info.channels))
            return true;
        reason = "not a PNG libpng reads";
        return false;
    }
    if (JpegReader::isJpeg(bytes, length)) {
        if (JpegReader::probe(bytes, length, info.width, info.height, info.channels))
            return true;
        reason = "not a JPEG libjpeg reads";
        return false;
    }
    // Everything else goes to stb, and stb's own failure text becomes the reason.
    if (stb::infoFromMemory(bytes, length, info))
        return true;
    reason = stb::failureReason();
    return false;
}

// The first bytes of a disk file, where every header this reads lies unless a file carries large
// metadata first (then the whole file is read).
constexpr size_t kHeaderPrefixBytes = 64 * 1024;

ByteBuffer readImageFile(const std::string& path) {
    return FileUtils::shared().readFileWithCharset(path, true, std::string());
}

// Steps after decoding: premultiply, flip, convert.
ByteBuffer finishPixels(ByteBuffer pixels, int32_t width, int32_t height, GLenum type,
                        int channels, bool premultiply, bool flip) {
    // Premultiplying runs only on 4-channel output and before any conversion, so it always works
    // in place on 8-bit values.
    if (channels == 4 && premultiply)
        premultiplyAlpha(pixels.data(), pixels.data(), width, height, 1);
    // Rows are tightly packed at width × channels bytes, for example 100 × 3 = 300 bytes for RGB.
    if (flip)
        flipRows(pixels.data(), pixels.data(), size_t(width) * size_t(channels), size_t(height));
    // 8-bit output is returned as decoded, while any other type produces a new converted buffer.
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
    if (!readHeader(bytes, length, info, reason))
        return false;
    return checkHeader(info, header, reason);
}

bool probeImageFile(const std::string& path, ImageHeader& header, std::string& reason) {
    if (path.empty()) {
        reason = "can't fopen";
        return false;
    }
    // Only an absolute path is a disk path; a relative one names a package or bundle entry.
    if (FILE* file = path[0] == '/' ? fopen(path.c_str(), "rb") : nullptr) {
        // At most 64 KiB is read, and the vector shrinks to the count fread returned, so a 2 KiB
        // file gives a 2 KiB prefix.
        std::vector<uint8_t> prefix(kHeaderPrefixBytes);
        prefix.resize(fread(prefix.data(), 1, prefix.size(), file));
        fclose(file);
        stb::ImageInfo info;
        std::string ignored;
        // A header that is not found in the prefix is not an error yet: its reason is dropped and
        // the whole file is read below.
        if (readHeader(prefix.data(), prefix.size(), info, ignored))
            return checkHeader(info, header, reason);
    }
    // Reached for relative paths, for absolute paths that do not open, and for headers that lie
    // beyond the prefix.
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
    // Only a header that reads and then fails the checks stops here. A header that readHeader
    // cannot parse still goes to the decoders, and their failure reason is logged instead.
    if (readHeader(bytes, length, info, reason) && !checkHeader(info, header, reason)) {
        VELMO_LOGE("%s%s", kLoadFailure, reason.c_str());
        return ByteBuffer();
    }
    ByteBuffer pixels;
    int32_t w = 0, h = 0;
    // PngOnly sends any bytes to libpng. The reason is set before the result is known and is
    // logged only if the buffer stays null.
    if (decoder == PixelDecoder::PngOnly || PngReader::isPng(bytes, length)) {
        pixels = PngReader::decode(bytes, length, channels, w, h);
        reason = "not a PNG libpng reads";
    } else if (JpegReader::isJpeg(bytes, length)) {
        pixels = JpegReader::decode(bytes, length, channels, w, h);
        reason = "not a JPEG libjpeg reads";
    } else if (uint8_t* decoded = stb::loadFromMemory(bytes, length, channels, w, h)) {
        // stb's buffer is w × h × channels bytes, with the size computed in 64 bits.
        pixels.fastSet(decoded, uint64_t(w) * uint64_t(h) * uint64_t(channels));
    } else {
        reason = stb::failureReason();
    }
    if (pixels.isNull()) {
        VELMO_LOGE("%s%s", kLoadFailure, reason.c_str());
        return ByteBuffer();
    }
    // The caller's width and height change only on success.
    width = w;
    height = h;
    return finishPixels(std::move(pixels), w, h, type, channels, premultiply, flip);
}

ByteBuffer decodeImageFile(const std::string& path, int32_t& width, int32_t& height, GLenum type,
                           int channels, bool premultiply, bool flip) {
    // An empty path returns an empty buffer without writing a log line.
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
