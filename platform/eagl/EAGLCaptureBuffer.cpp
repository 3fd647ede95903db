/*
 * Counts every present and, while capturing is on, copies the presented picture and its size into
 * an RGBA vector. heldPresent records which present the held picture belongs to, so catchUp can
 * tell when the last present went uncaptured and read the layer's shown picture instead. pixel and
 * writePNG read only the held picture. writeRGBAPNG encodes into memory before it opens the file.
 */
#include "platform/eagl/EAGLCaptureBuffer.h"

#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/eagl/EAGLContext.h"

namespace velmo::platform {

void EAGLCaptureBuffer::layerDidPresent(const CAEAGLLayer&, const EAGLPresentedFrame& frame) {
    ++presents;
    if (capturing)
        keep(frame);
}

bool EAGLCaptureBuffer::catchUp(const CAEAGLLayer& layer) {
    // Nothing to catch up when the held picture already belongs to the latest present, which
    // includes the case where nothing has been presented yet.
    if (heldPresent == presents)
        return true;
    bool read = EAGLContext::readShownPicture(layer, [this](const EAGLPresentedFrame& frame) { keep(frame); });
    if (!read) {
        rgba.clear();
        pictureWidth = pictureHeight = 0;
    }
    // Set even when the read fails, so the read is not tried again until another present happens.
    heldPresent = presents;
    // keep may have run and still hold nothing, for a zero-sized or unreadable frame, so success
    // also needs a picture.
    return read && pictureWidth > 0;
}

void EAGLCaptureBuffer::keep(const EAGLPresentedFrame& frame) {
    // Marked before reading, so a failed read still counts as handled for this present.
    heldPresent = presents;
    bool sized = frame.width > 0 && frame.height > 0;
    if (sized)
        rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
    if (!sized || !frame.readRGBA(rgba.data())) {
        rgba.clear();
        pictureWidth = pictureHeight = 0;
        return;
    }
    pictureWidth = frame.width;
    pictureHeight = frame.height;
}

uint32_t EAGLCaptureBuffer::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pictureWidth || y >= pictureHeight)
        return 0;
    // In a 10-pixel-wide picture, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = &rgba[(size_t(y) * size_t(pictureWidth) + size_t(x)) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool EAGLCaptureBuffer::writePNG(const std::string& path) const {
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return false;
    return writeRGBAPNG(path, pictureWidth, pictureHeight, rgba.data());
}

bool writeRGBAPNG(const std::string& path, int width, int height, const uint8_t* rgba) {
    // The encoder takes the row's bytes as an int and sizes its buffers in int: sizes are
    // checked in 64 bits against the cap before anything is encoded.
    if (width <= 0 || height <= 0 || !rgba || width > kMaxPNGSide || height > kMaxPNGSide ||
        int64_t(width) * int64_t(height) > kMaxPNGPixels)
        return false;
    std::vector<uint8_t> encoded;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &encoded, width, height, 4, rgba, width * 4) || encoded.empty())
        return false;
    // Every write and the close are checked: a full disk is a failed picture, not a short file
    // reported as written.
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
    ok = fflush(file) == 0 && ok;
    return fclose(file) == 0 && ok;
}

}  // namespace velmo::platform
