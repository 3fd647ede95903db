/*
 * Holds the GLSL source of the vector renderer and builds GL programs from it. Each shader is
 * compiled from three strings in order: a shared header, a block of defines chosen by
 * antialiasing, y down and variant, and the shader body. makeVectorProgramObjects only creates the
 * object names. compileVectorProgram then compiles, attaches, binds the attributes and links.
 * buildVectorProgram does both and deletes the objects when either step fails. All GL calls go
 * through GLStateShadow's static wrappers.
 */
#include "runtime/graphics/vector/VectorShader.h"

#include <iterator>
#include <string>

#include "runtime/core/Logger.h"
#include "runtime/graphics/GLStateShadow.h"

namespace velmo {

namespace {

using S = GLStateShadow;

// The header comes first because #version must open a shader. UNIFORMARRAY_SIZE sizes the frag
// array, whose indices 0 to 10 the fragment shader reads.
const char* const kHeader =
    "#version 100\n"
    "#define VECTOR_GLES2 1\n"
    "#define UNIFORMARRAY_SIZE 11\n"
    "\n";

// With viewSize 800x600, vertex (400,150) maps to x = 0 and, y up, y = 2*150/600 - 1 = -0.5, or
// 0.5 with Y_DOWN. A positive flipY then negates y.
const char* const kVertexShader = R"(
uniform vec2 viewSize;
uniform int flipY;
attribute vec2 vertex;
attribute vec2 tcoord;
varying vec2 ftcoord;
varying vec2 fpos;

void main(void) {
    ftcoord = tcoord;
    fpos = vertex;
    float x = 2.0 * vertex.x / viewSize.x - 1.0;
#ifdef Y_DOWN
    float y = 1.0 - 2.0 * vertex.y / viewSize.y;
#else
    float y = 2.0 * vertex.y / viewSize.y - 1.0;
#endif
    if (flipY > 0)
        y = -y;
    gl_Position = vec4(x, y, 0.0, 1.0);
}
)";

// frag layout: 0 to 2 are the inverse scissor columns and 3 to 5 the inverse paint columns. 6 is
// the inner colour and 7 the outer colour. 8 holds the scissor extent (xy) and scale (zw), and 9
// the extent (xy), radius (z) and feather (w). In 10, x scales edge coverage, y is the discard
// threshold, z the texture kind and w the shader kind. For example, gradientPosition with feather
// 2 and box distance 0 gives (0 + 1) / 2 = 0.5, halfway between inner and outer.
const char* const kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform vec4 frag[UNIFORMARRAY_SIZE];
uniform sampler2D tex;
varying vec2 ftcoord;
varying vec2 fpos;

// Columns of the two inverse transforms, then colours, extents and the draw's kind.
mat3 scissorMatrix() { return mat3(frag[0].xyz, frag[1].xyz, frag[2].xyz); }
mat3 paintMatrix() { return mat3(frag[3].xyz, frag[4].xyz, frag[5].xyz); }

// Signed distance from a rounded rectangle of half size `ext` and corner radius `r`.
float boxDistance(vec2 pt, vec2 ext, float r) {
    vec2 d = abs(pt) - (ext - vec2(r, r));
    return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - r;
}

float scissorCoverage(vec2 p) {
    vec2 s = vec2(0.5, 0.5) -
        (abs((scissorMatrix() * vec3(p, 1.0)).xy) - frag[8].xy) * frag[8].zw;
    return clamp(s.x, 0.0, 1.0) * clamp(s.y, 0.0, 1.0);
}

// Coverage across a strip (u 0..1, full at 0.5) and along a cap's end (v).
float edgeCoverage() {
#ifdef EDGE_AA
    return min(1.0, (1.0 - abs(ftcoord.x * 2.0 - 1.0)) * frag[10].x) * min(1.0, ftcoord.y);
#else
    return 1.0;
#endif
}

// A texture sample as premultiplied colour.
vec4 texel(vec2 at) {
    vec4 c = texture2D(tex, at);
    int kind = int(frag[10].z);
    if (kind == 1)
        c = vec4(c.rgb * c.a, c.a);
    else if (kind == 2)
        c = vec4(c.r);
    return c;
}

float gradientPosition(vec2 pt) {
    float feather = frag[9].w;
    return clamp((boxDistance(pt, frag[9].xy, frag[9].z) + feather * 0.5) / feather, 0.0, 1.0);
}

// Textures drawn as they are (images, canvases, text bitmaps) hold premultiplied texels.
vec4 plainTexel(vec2 at) {
    return texture2D(tex, at) * frag[6].a;
}

void main(void) {
#if defined(VARIANT_STENCIL)
    gl_FragColor = vec4(1.0);
#elif defined(VARIANT_TEXTURE)
    gl_FragColor = plainTexel(ftcoord);
#else
    vec4 inner = frag[6];
    vec4 outer = frag[7];
    float coverage = edgeCoverage();
#ifdef EDGE_AA
    if (coverage < frag[10].y)
        discard;
#endif
    int kind = int(frag[10].w);
    vec4 result;
    if (kind == 0) {
        vec2 pt = (paintMatrix() * vec3(fpos, 1.0)).xy;
        result = mix(inner, outer, gradientPosition(pt)) * coverage * scissorCoverage(fpos);
    } else if (kind == 1) {
        vec2 pt = (paintMatrix() * vec3(fpos, 1.0)).xy / frag[9].xy;
        result = texel(pt) * inner * coverage * scissorCoverage(fpos);
    } else if (kind == 2) {
        result = vec4(1.0);
    } else if (kind == 3) {
        result = texel(ftcoord) * scissorCoverage(fpos) * inner;
    } else if (kind == 4) {
        float t = gradientPosition((paintMatrix() * vec3(fpos, 1.0)).xy);
        result = texel(vec2(t, t)) * inner * coverage * scissorCoverage(fpos);
    } else if (kind == 5) {
        result = plainTexel(ftcoord) * scissorCoverage(fpos);
    } else {
        result = plainTexel(ftcoord);
    }
    gl_FragColor = result;
#endif
}
)";

// Compiles `text` into `shader`; false (logged) when it does not compile.
bool compile(GLuint shader, const char* defines, const char* text, const char* kind) {
    // The defines sit between header and body so the body's #ifdef tests see them.
    const char* sources[3] = {kHeader, defines, text};
    S::shaderSource(shader, 3, sources);
    S::compileShader(shader);
    GLint ok = 0;
    // ok starts at 0, so a status that is never written counts as failure.
    S::getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::string log = S::getShaderInfoLog(shader);
        VELMO_LOGE("Shader %s/%s error:\n%s\n", "shader", kind, log.c_str());
    }
    return ok != 0;
}

}  // namespace

// The names are created without checks. compileVectorProgram rejects a zero program name.
VectorProgram makeVectorProgramObjects() {
    VectorProgram made;
    made.vertexShader = S::createShader(GL_VERTEX_SHADER);
    made.fragmentShader = S::createShader(GL_FRAGMENT_SHADER);
    made.program = S::createProgram();
    return made;
}

bool compileVectorProgram(bool antialias, bool yDown, VectorVariant variant, const VectorProgram& objects) {
    // Indexed by VectorVariant. The static_assert keeps this table in step with the enum's Count.
    static const char* const kVariantDefines[] = {
        "",
        "#define VARIANT_STENCIL 1\n",
        "#define VARIANT_TEXTURE 1\n",
    };
    static_assert(std::size(kVariantDefines) == size_t(VectorVariant::Count));
    std::string defines = antialias ? "#define EDGE_AA 1\n" : "";
    if (yDown)
        defines += "#define Y_DOWN 1\n";
    defines += kVariantDefines[int(variant)];
    // Short-circuits: a zero program fails before anything compiles, and the fragment shader is
    // not compiled when the vertex shader fails. The objects stay with the caller either way.
    if (!objects.program || !compile(objects.vertexShader, defines.c_str(), kVertexShader, "vert") ||
        !compile(objects.fragmentShader, defines.c_str(), kFragmentShader, "frag"))
        return false;
    S::attachShader(objects.program, objects.vertexShader);
    S::attachShader(objects.program, objects.fragmentShader);
    // Locations bound here take effect at the next link, so they must come before linkProgram.
    S::bindAttribLocation(objects.program, 0, "vertex");
    S::bindAttribLocation(objects.program, 1, "tcoord");
    S::linkProgram(objects.program);
    GLint ok = 0;
    S::getProgramiv(objects.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log = S::getProgramInfoLog(objects.program);
        VELMO_LOGE("Program %s error:\n%s\n", "shader", log.c_str());
    }
    return ok != 0;
}

bool buildVectorProgram(bool antialias, bool yDown, VectorVariant variant, VectorProgram& out) {
    VectorProgram made = makeVectorProgramObjects();
    // Only a complete success writes out. On failure all three objects are deleted, and GL ignores
    // deleting a zero name.
    if (!compileVectorProgram(antialias, yDown, variant, made)) {
        S::deleteProgram(made.program);
        S::deleteShader(made.vertexShader);
        S::deleteShader(made.fragmentShader);
        return false;
    }
    out = made;
    return true;
}

}  // namespace velmo
