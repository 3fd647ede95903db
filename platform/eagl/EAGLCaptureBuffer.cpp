#include "platform/eagl/EAGLCaptureBuffer.h"

#include <stb_image_write.h>

namespace velmo::platform {

void EAGLCaptureBuffer::layerDidPresent(const CAEAGLLayer&, const EAGLPresentedFrame& frame) {
    ++presents;
    if (!capturing)
        return;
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
    const uint8_t* p = &rgba[(size_t(y) * size_t(pictureWidth) + size_t(x)) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool EAGLCaptureBuffer::writePNG(const std::string& path) const {
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return false;
    return writeRGBAPNG(path, pictureWidth, pictureHeight, rgba.data());
}

bool writeRGBAPNG(const std::string& path, int width, int height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba)
        return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

}  // namespace velmo::platform
