/*
 * Encodes RGBA pixels to PNG data URLs or to PNG and JPEG files, and extracts base64 payloads from
 * data URLs. PNG output goes through PngWriter::encodeRows, which asks for rows by index through a
 * callback. A flip is therefore only a choice of row pointer, and strip-wise encoding can supply
 * rows from StripRows without holding the whole picture. dataUrlOfPng turns the encoded pieces
 * into text. Resized copies come from stb as malloc'd buffers held by MallocPixels, and the
 * toTempFilePathSync helpers check the sizes and the budget before writeTempPicture calls
 * saveImageFile.
 */
#include "runtime/graphics/image/ImageEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/ByteBuffer.h"
#include "runtime/core/DeviceHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/AllocationBudget.h"
#include "runtime/graphics/image/PixelFormats.h"
#include "runtime/graphics/image/PngCodec.h"
#include "runtime/graphics/image/StbCodecs.h"

namespace velmo {

namespace {

// stb hands back malloc'd buffers, so they are released with free rather than delete.
struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};
using MallocPixels = std::unique_ptr<uint8_t, FreeDeleter>;

// "data:image/png;base64," and the base64 of the PNG, each piece encoded into the text and then
// freed: the text is made at its final length once, and the PNG and its text together never hold
// more than the text and a piece.
std::string dataUrlOfPng(PngWriter::Pieces& png) {
    const uint64_t bytes = png.size();
    const size_t prefix = strlen(kPngDataUrlPrefix);
    std::string url;
    // Base64 takes 4 characters for each started 3 bytes: a 10-byte PNG gives (10 + 2) / 3 × 4 =
    // 16 characters after the 22-character prefix.
    url.resize(prefix + size_t((bytes + 2) / 3 * 4));
    memcpy(url.data(), kPngDataUrlPrefix, prefix);
    size_t at = prefix;
    for (ByteBuffer& piece : png.pieces) {
        // Room for the text's NUL too: the next piece's first character, or the string's own.
        const int64_t written = base64EncodeTo(piece.data(), size_t(piece.size()), url.data() + at,
                                               url.size() + 1 - at);
        // If a piece fails to encode, everything made so far is dropped and the prefix alone is
        // returned, the same result as a failed PNG encode.
        if (written < 0)
            return kPngDataUrlPrefix;
        at += size_t(written);
        piece.clear();
    }
    return url;
}

// The rows of the strips `read` gives: the current strip's, read when a row past it is asked for.
class StripRows {
public:
    // rowsPerStrip is 1 MiB divided by the bytes in a row, clamped to 1..height. Width 1024 gives
    // 4096-byte rows and 256 rows a strip; a row over 1 MiB still gives one row a strip, and a
    // short picture is one strip in all.
    StripRows(int32_t width, int32_t height, const PictureStrips& read)
        : width(width), height(height), read(read),
          rowsPerStrip(int32_t(std::clamp<uint64_t>(kStripBytes / (uint64_t(width) * 4), 1, uint64_t(height)))) {}

    const uint8_t* row(int32_t i) {
        // A strip is read only when i falls outside [first, first + count), so rows asked for in
        // order cost one read per strip.
        if (i < first || i >= first + count) {
            first = i;
            // The last strip is cut short: with height 600 and 256 rows a strip, the reads cover
            // 256, 256 and then 88 rows.
            count = std::min(rowsPerStrip, height - i);
            // The buffer is zeroed before each read, as PictureStrips expects of its caller.
            strip.assign(size_t(count) * size_t(width) * 4, 0);
            // A failed read makes this row null for the encoder.
            if (!read(first, count, strip.data()))
                return nullptr;
        }
        return strip.data() + size_t(i - first) * size_t(width) * 4;
    }

private:
    // About a mebibyte of rows a read: few enough reads, and nothing near a picture's size.
    static constexpr uint64_t kStripBytes = uint64_t(1) << 20;

    int32_t width, height;
    const PictureStrips& read;
    int32_t rowsPerStrip;
    int32_t first = 0, count = 0;
    std::vector<uint8_t> strip;
};

// The JPEG quality: truncated, 0 meaning 90, clamped to 1..100 (NaN counts as 0).
int jpegQuality(float quality) {
    // NaN is the only value not equal to itself, so it is caught here before the int cast, which
    // is undefined for NaN.
    if (!(quality == quality))
        return 90;
    // Out-of-range values are settled before the cast: 250 gives 100 and -5 gives 1, while
    // anything in (-1, 1) truncates to 0 and so gives 90.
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
    // The URL starts as the bare prefix, which is what every early return below gives back.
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
        // The sides become the output size, so that rowAt steps over the rows of the resized copy.
        width = outWidth;
        height = outHeight;
    }
    const size_t rowBytes = size_t(width) * 4;
    // With flip, the PNG's row i is the source's row height − 1 − i: in a 4-row picture, row 0
    // comes from row 3.
    auto rowAt = [&](int32_t i) { return source + size_t(flip ? height - 1 - i : i) * rowBytes; };
    PngWriter::Pieces png;
    // Null pixels give the prefix alone.
    if (!source || !PngWriter::encodeRows(width, height, rowAt, png))
        return url;
    return dataUrlOfPng(png);
}

std::string encodeDataUrlInStrips(int32_t width, int32_t height, const PictureStrips& read) {
    PngWriter::Pieces png;
    if (width < 1 || height < 1)
        return kPngDataUrlPrefix;
    StripRows rows(width, height, read);
    if (!PngWriter::encodeRows(width, height, [&rows](int32_t i) { return rows.row(i); }, png))
        return kPngDataUrlPrefix;
    return dataUrlOfPng(png);
}

bool saveImageFile(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                   bool flip, int32_t outWidth, int32_t outHeight, int channels, bool isJpeg,
                   float quality) {
    if (!pixels || channels < 1 || channels > 4 || width < 1 || height < 1 || outWidth < 1 ||
        outHeight < 1)
        return false;
    MallocPixels resized;
    const uint8_t* source = pixels;
    // Unlike encodeDataUrl, a difference in either side triggers a resize, and the output size is
    // what gets written.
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
        // fclose runs even after a failed write, and both must succeed for the call to return
        // true.
        return fclose(file) == 0 && written;
    }
    // The PNG is always RGBA: other layouts are widened first rather than read past their end.
    ByteBuffer rgba;
    if (channels != 4) {
        // The 4-channel copy is made from the source, resized or not, and owned by rgba until the
        // function returns.
        rgba = convertChannels(source, outWidth, outHeight, channels, 4);
        if (rgba.isNull())
            return false;
        source = rgba.data();
    }
    const size_t rowBytes = size_t(outWidth) * 4;
    auto rowAt = [&](int32_t i) { return source + size_t(flip ? outHeight - 1 - i : i) * rowBytes; };
    PngWriter::Pieces png;
    if (!PngWriter::encodeRows(outWidth, outHeight, rowAt, png))
        return false;
    // The file is opened only after the encode has succeeded, so a failed encode creates no file.
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = true;
    for (const ByteBuffer& piece : png.pieces)
        written = written && fwrite(piece.data(), 1, size_t(piece.size()), file) == size_t(piece.size());
    return fclose(file) == 0 && written;
}

bool tempPictureWithinBudget(int32_t width, int32_t height, int32_t destWidth, int32_t destHeight) {
    // Negative sides count as 0, and each copy takes 4 bytes a pixel.
    const uint64_t read = pictureBytes(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0)), 4);
    // No second copy is counted when the file keeps the size that was read.
    const bool resized = destWidth != width || destHeight != height;
    const uint64_t scaled =
        resized ? pictureBytes(uint64_t(std::max(destWidth, 0)), uint64_t(std::max(destHeight, 0)), 4) : 0;
    // Overflow is ruled out before the sum is formed, since read must be at most UINT64_MAX −
    // scaled.
    if (read <= UINT64_MAX - scaled && withinAllocationBudget(read + scaled))
        return true;
    // The budget is logged in MiB, shifted right by 20 bits.
    VELMO_LOGE("toTempFilePathSync: %d x %d to %d x %d is more than one call may allocate (%llu MiB)",
               width, height, destWidth, destHeight,
               static_cast<unsigned long long>(graphicsAllocationBudget() >> 20));
    return false;
}

bool tempPictureSizeFits(int32_t width, int32_t height, int32_t destWidth, int32_t destHeight,
                         int64_t limit) {
    // A limit below 1 is raised to 1, so only a 1 × 1 picture can pass in that case.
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
    // Quality arrives as a fraction and becomes a percentage, so 0.92 gives 92; the pixels are
    // always 4-channel here.
    if (saveImageFile(diskPath, pixels, width, height, flip, destWidth, destHeight, 4, isJpeg,
                      quality * 100.0f))
        return scriptPath;
    VELMO_LOGE("toTempFilePathSync: nothing written to %s", scriptPath.c_str());
    return {};
}

std::string decodeDataUrl(const std::string& text) {
    // A text shorter than 10 characters is never treated as a data URL.
    size_t found = text.size() >= 10 ? text.find("data:image") : std::string::npos;
    if (found == std::string::npos) {
        size_t question = text.find('?');
        return question == std::string::npos ? std::string() : text.substr(0, question);
    }
    // The search for the slash starts at index 10, just past "data:image" for a text that begins
    // with it. For "data:image/png;base64,AAAA", the slash is at 10, the semicolon at 14 and the
    // payload starts at 22.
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
    // A payload that does not decode gives empty bytes, which are passed to the album call as they
    // are.
    std::string bytes = base64Decode(payload.data(), payload.size());
    return saveImageToPhotosAlbum(bytes.data(), bytes.size());
}

}  // namespace velmo
