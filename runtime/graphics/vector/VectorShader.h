#pragma once
// The vector renderer's GL programs: the vertex shader maps view coordinates to clip space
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

// The programs built from the one shader text. A software rasteriser runs the code of every
// branch for every pixel, so where the back end knows the draw's kind it uses a program holding
// that kind's code alone. Only kinds whose short program gives the general program's pixels bit
// for bit have one: a shader compiler rounds the same formulas differently in another program
// (measured: colour, gradient and pattern fills came out one level apart on antialiased edges).
enum class VectorVariant : int {
    General = 0,  // every kind
    Stencil = 1,  // kShaderStencil
    Texture = 2,  // kShaderText and kShaderTextureTimesAlpha, no scissor
    Count = 3,
};

struct VectorProgram {
    GLuint program = 0, vertexShader = 0, fragmentShader = 0;
};

// Compiles and links the variant's program (attribute 0 "vertex", 1 "tcoord"), y down when
// `yDown`. On failure logs "Shader shader/vert error:", "Shader shader/frag error:" or "Program
// shader error:" with GL's log, deletes what was made and returns false. Records no GL state
// (a worker with a context of its own current may call it), as the two below.
bool buildVectorProgram(bool antialias, bool yDown, VectorVariant variant, VectorProgram& out);

// The same in two steps, for objects whose names are taken ahead of their compile: the program's
// objects, made without source; then the variant compiled and linked into them (false, logged as
// above, when it fails; the objects are left to the caller).
VectorProgram makeVectorProgramObjects();
bool compileVectorProgram(bool antialias, bool yDown, VectorVariant variant, const VectorProgram& objects);

}  // namespace velmo
