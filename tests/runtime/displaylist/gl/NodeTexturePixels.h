#pragma once
// Reads a text or graphics node's picture (its own texture, or its part of an atlas page), its
// first row first (the picture's top, as the renderer samples it), premultiplied as painted.

#include <cstring>

#include "HeadlessGL.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/displaylist/CountedRef.h"
#include "runtime/displaylist/NodeTexture.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"

namespace velmo::test {

inline Picture nodeTexturePixels(::velmo::OpenGLRenderer& renderer,
                                 const ::velmo::CountedRef<::velmo::NodeTexture>& texture) {
    using S = ::velmo::GLStateShadow;
    auto* held = static_cast<::velmo::GLNodeTexture*>(texture.get());
    renderer.context()->makeCurrent();
    GLuint fbo = S::genFramebuffer();
    S::bindFramebuffer(GL_FRAMEBUFFER, fbo);
    S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, held->texture->name(), 0);
    // readFramebuffer puts GL's last row first; the texture's first row is GL's row 0.
    // A picture on an atlas page lies a pixel inside its slot.
    const int x = held->atlas ? held->slot.x + 1 : 0, y = held->atlas ? held->slot.y + 1 : 0;
    Picture glRows = readFramebuffer(x, y, held->width, held->height);
    S::bindFramebuffer(GL_FRAMEBUFFER, 0);
    S::deleteFramebuffer(fbo);
    Picture rows = glRows;
    const size_t row = size_t(held->width) * 4;
    for (int y = 0; y < held->height; ++y)
        memcpy(&rows.rgba[size_t(y) * row], &glRows.rgba[size_t(held->height - 1 - y) * row], row);
    return rows;
}

}  // namespace velmo::test
