#include "runtime/graphics/image/ImageEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "runtime/core/ByteBuffer.h"
#include "runtime/core/DeviceHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/image/PixelFormats.h"
#include "runtime/graphics/image/PngCodec.h"
#include "runtime/graphics/image/StbCodecs.h"

namespace velmo {

namespace {

struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};
using MallocPixels = std::unique_ptr<uint8_t, FreeDeleter>;

// The JPEG quality: truncated, 0 meaning 90, clamped to 1..100 (NaN counts as 0).
int jpegQuality(float quality) {
    if (!(quality == quality))
        return 90;
    if (quality >= 100.0f)
        return 100;
    if (quality <= -1.0f)
        return 1;
    int q = int(quality);
    return q == 0 ? 90 : q;
}

}  // namespace

std::string encodeDataUrl(const uint8_t* pixels, int32_t width, int32_t height, bool flip,
                          int32_t outWidth, int32_t outHeight) {
    std::string url = kPngDataUrlPrefix;
    if (outWidth < 1)
        outWidth = width;
    if (outHeight < 1)
        outHeight = height;
    MallocPixels resized;
    const uint8_t* source = pixels;
    if (outWidth != width && outHeight != height) {
        resized.reset(stb::resize(pixels, width, height, outWidth, outHeight, 4));
        if (!resized)
            return url;
        source = resized.get();
        width = outWidth;
        height = outHeight;
    }
    ByteBuffer png = PngWriter::encode(flip, source, width, height);
    if (!png.isNull())
        url += base64Encode(png.data(), size_t(png.size()));
    return url;
}

bool saveImageFile(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                   bool flip, int32_t outWidth, int32_t outHeight, int channels, bool isJpeg,
                   float quality) {
    if (!pixels || channels < 1 || channels > 4 || width < 1 || height < 1 || outWidth < 1 ||
        outHeight < 1)
        return false;
    MallocPixels resized;
    const uint8_t* source = pixels;
    if (outWidth != width || outHeight != height) {
        resized.reset(stb::resize(pixels, width, height, outWidth, outHeight, channels));
        if (!resized)
            return false;
        source = resized.get();
    }
    if (isJpeg) {
        FILE* file = fopen(path.c_str(), "wb");
        if (!file)
            return false;
        bool written = stb::writeJpeg(file, outWidth, outHeight, channels, source,
                                      jpegQuality(quality), flip);
        return fclose(file) == 0 && written;
    }
    // The PNG is always RGBA: other layouts are widened first rather than read past their end.
    ByteBuffer rgba;
    if (channels != 4) {
        rgba = convertChannels(source, outWidth, outHeight, channels, 4);
        if (rgba.isNull())
            return false;
        source = rgba.data();
    }
    ByteBuffer png = PngWriter::encode(flip, source, outWidth, outHeight);
    if (png.isNull())
        return false;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = fwrite(png.data(), 1, size_t(png.size()), file) == size_t(png.size());
    return fclose(file) == 0 && written;
}

bool tempPictureSizeFits(int32_t width, int32_t height, int32_t destWidth, int32_t destHeight,
                         int64_t limit) {
    limit = std::max<int64_t>(limit, 1);
    auto fits = [limit](int32_t side) { return side >= 1 && side <= limit; };
    if (fits(width) && fits(height) && fits(destWidth) && fits(destHeight))
        return true;
    VELMO_LOGE("toTempFilePathSync: bad size %d x %d to %d x %d", width, height, destWidth,
               destHeight);
    return false;
}

std::string writeTempPicture(const std::string& diskPath, const std::string& scriptPath,
                             const uint8_t* pixels, int32_t width, int32_t height, bool flip,
                             int32_t destWidth, int32_t destHeight, bool isJpeg, float quality) {
    if (saveImageFile(diskPath, pixels, width, height, flip, destWidth, destHeight, 4, isJpeg,
                      quality * 100.0f))
        return scriptPath;
    VELMO_LOGE("toTempFilePathSync: nothing written to %s", scriptPath.c_str());
    return {};
}

std::string decodeDataUrl(const std::string& text) {
    size_t found = text.size() >= 10 ? text.find("data:image") : std::string::npos;
    if (found == std::string::npos) {
        size_t question = text.find('?');
        return question == std::string::npos ? std::string() : text.substr(0, question);
    }
    size_t slash = text.find('/', 10);
    size_t semicolon = slash == std::string::npos ? std::string::npos : text.find(';', slash);
    if (semicolon != std::string::npos) {
        size_t start = semicolon + 8;  // past ";base64,"
        return start < text.size() ? text.substr(start) : std::string();
    }
    return text.size() > 7 ? text.substr(7) : std::string();
}

bool saveDataUrlToFile(const std::string& path, const std::string& dataUrl) {
    std::string payload = decodeDataUrl(dataUrl);
    std::string bytes = base64Decode(payload.data(), payload.size());
    return saveImageToPhotosAlbum(bytes.data(), bytes.size());
}

}  // namespace velmo
