#pragma once
// The screen of a layer on a host that has no screen of its own for it: every presented picture
// is read back into memory (8-bit RGBA, top row first), where the headless host writes it to a
// PNG file and the desktop host draws it into its window. Reading back costs a GL read of the
// whole picture per present; a host that needs only some pictures turns capturing off between
// them (the present count still advances).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/eagl/CAEAGLLayer.h"

namespace velmo::platform {

class EAGLCaptureBuffer : public EAGLPresentTarget {
public:
    void layerDidPresent(const CAEAGLLayer& layer, const EAGLPresentedFrame& frame) override;

    void setCapturing(bool on) { capturing = on; }
    bool isCapturing() const { return capturing; }
    // Makes the held picture the one the layer shows: when the last present was not captured,
    // it is read from the layer now (EAGLContext::readShownPicture). A host that captures only
    // some frames calls it for a frame in which nothing was presented, whose screen still shows
    // the last present. False when that read fails; then no picture is held.
    bool catchUp(const CAEAGLLayer& layer);

    // Presents seen, captured or not.
    uint64_t presentCount() const { return presents; }
    // The last captured picture; empty before the first capture or after a failed read.
    int width() const { return pictureWidth; }
    int height() const { return pictureHeight; }
    const std::vector<uint8_t>& pixels() const { return rgba; }
    // The pixel at (x, y), y counted from the top, as 0xRRGGBBAA; 0 outside the picture.
    uint32_t pixel(int x, int y) const;

    // Writes the last captured picture as an 8-bit RGBA PNG file. False when there is none or
    // the file cannot be written.
    bool writePNG(const std::string& path) const;

private:
    void keep(const EAGLPresentedFrame& frame);

    bool capturing = true;
    uint64_t presents = 0;
    uint64_t heldPresent = 0;  // the present whose picture is held (0: none)
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::vector<uint8_t> rgba;
};

// The largest picture written: 16384 pixels a side and 2^28 pixels (1 GiB of RGBA) in all.
constexpr int kMaxPNGSide = 16384;
constexpr int64_t kMaxPNGPixels = int64_t(1) << 28;

// Writes 8-bit RGBA pixels, top row first, as a PNG file. False when the picture is over the cap
// or any write or the close fails.
bool writeRGBAPNG(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace velmo::platform
