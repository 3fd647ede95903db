#pragma once
// Pictures for renderer tests: solid colours by image id.

#include <cstdint>
#include <map>
#include <vector>

#include "runtime/displaylist/gl/OpenGLRenderer.h"

namespace velmo::test {

// Solid RGBA pictures by image id: 0xRRGGBBAA, 8 × 8 (straight alpha, as images decode).
struct SolidImages : ImageTextureSource {
    bool uploadImage(WebGLContext& gl, int32_t imageId) override {
        auto found = colours.find(imageId);
        if (found == colours.end())
            return false;
        std::vector<uint8_t> pixels(8 * 8 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = uint8_t(found->second >> 24);
            pixels[i + 1] = uint8_t(found->second >> 16);
            pixels[i + 2] = uint8_t(found->second >> 8);
            pixels[i + 3] = uint8_t(found->second);
        }
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data(), pixels.size());
        ++uploads;
        return true;
    }
    std::map<int32_t, uint32_t> colours;
    int uploads = 0;
};

}  // namespace velmo::test
