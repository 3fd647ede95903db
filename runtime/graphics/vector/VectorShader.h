#pragma once
// The vector renderer's one GL program: the vertex shader maps view coordinates to clip space
// (y up, or y down, and flipped on request); the fragment shader turns a uniform block of 11 vec4
// ("frag") into the pixel colour for each kind of draw, with edge coverage from the vertex's
// u and v when antialiasing is compiled in.

#include <GLES2/gl2.h>

namespace velmo {

// Shader kinds, frag[10].w.
enum VectorShaderType : int {
    kShaderGradient = 0,     // colour or box gradient
    kShaderImage = 1,        // image paint
    kShaderStencil = 2,      // plain white (stencil passes)
    kShaderTriangles = 3,    // textured triangles
    kShaderRamp = 4,         // 1024-texel gradient ramp
    kShaderText = 5,         // text bitmap times the paint's alpha
    kShaderTextureTimesAlpha = 6,  // texture times the paint's alpha
};
// Texture kinds, frag[10].z.
enum VectorShaderTexture : int {
    kShaderTexturePremultiplied = 0,
    kShaderTextureStraight = 1,
    kShaderTextureAlpha = 2,
};

struct VectorProgram {
    GLuint program = 0, vertexShader = 0, fragmentShader = 0;
};

// Compiles and links the program (attribute 0 "vertex", 1 "tcoord"), y down when `yDown`. On
// failure logs "Shader shader/vert error:", "Shader shader/frag error:" or "Program shader
// error:" with GL's log, deletes what was made and returns false. `imageOnly` makes the same
// program with only the texture-times-alpha kind: a software rasteriser runs every kind's code
// for every pixel, so image draws take this one.
bool buildVectorProgram(bool antialias, bool yDown, VectorProgram& out, bool imageOnly = false);

}  // namespace velmo
