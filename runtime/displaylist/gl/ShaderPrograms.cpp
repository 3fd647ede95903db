/*
 * Holds the GLSL sources of the eight built-in programs and the cache that compiles and links
 * them. The sources are built from shared macro pieces into a table indexed by program number.
 * getProgram turns a number into a record on first use through createProgram, which custom sources
 * also call directly. createProgram reuses a record whose two sources match exactly; otherwise it
 * compiles, links and reads back the active attributes and uniforms. Records belong to the cache,
 * and their GL objects are deleted only in its destructor.
 */
#include "runtime/displaylist/gl/ShaderPrograms.h"

#include "runtime/core/Logger.h"

namespace velmo {

namespace {

// A point (x, y) of a W × H surface, with projectionVector (W / 2, -H / 2), lands at clip
// (2x / W - 1, 1 - 2y / H): the origin is the top-left corner and y grows downwards. The plain
// vertex stage is the same without the colour.
#define VELMO_VERTEX_ATTRIBUTES "attribute vec2 aVertexPosition;\nattribute vec2 aTextureCoord;\n"
#define VELMO_VERTEX_UNIFORMS "uniform vec2 projectionVector;\nvarying vec2 vTextureCoord;\n"
// Opens main but does not close it: each source that uses it adds its own closing brace, with or
// without forwarding the colour.
#define VELMO_VERTEX_PLACE                                                                      \
    "void main() {\n"                                                                           \
    "    gl_Position = vec4(aVertexPosition / projectionVector + vec2(-1.0, 1.0), 0.0, 1.0);\n" \
    "    vTextureCoord = aTextureCoord;\n"

// The adjacent literals form one string: the attributes, aColor, the uniforms, the vColor varying,
// then the placement body with vColor = aColor added before the closing brace.
const char kVertexSource[] = VELMO_VERTEX_ATTRIBUTES "attribute vec4 aColor;\n" VELMO_VERTEX_UNIFORMS
    "varying vec4 vColor;\n" VELMO_VERTEX_PLACE "    vColor = aColor;\n}\n";

// Without the colour, which is white for all plain vertices, each triangle has one varying
// fewer to set up and interpolate.
const char kPlainVertexSource[] = VELMO_VERTEX_ATTRIBUTES VELMO_VERTEX_UNIFORMS VELMO_VERTEX_PLACE "}\n";

// Reads no vColor, so the plain vertex stage, which declares no colour varying, can feed it.
const char kPlainTextureSource[] = R"(precision lowp float;
varying vec2 vTextureCoord;
uniform sampler2D uSampler;
void main() {
    gl_FragColor = texture2D(uSampler, vTextureCoord);
}
)";

// Multiplies the texel channel by channel by the interpolated vertex colour; with white vertices
// the result equals the texel.
const char kTextureSource[] = R"(precision lowp float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform sampler2D uSampler;
void main() {
    gl_FragColor = texture2D(uSampler, vTextureCoord) * vColor;
}
)";

// The matrix works on straight colour: the texel is un-premultiplied first, the result
// premultiplied again. c * matrix is the row vector times the matrix.
const char kColorTransformSource[] = R"(precision mediump float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform mat4 matrix;
uniform vec4 colorAdd;
uniform sampler2D uSampler;
void main() {
    vec4 c = texture2D(uSampler, vTextureCoord);
    if (c.a > 0.0) {
        c.rgb /= c.a;
    }
    vec4 L = clamp(c * matrix + colorAdd, 0.0, 1.0);
    gl_FragColor = vColor * vec4(L.rgb * L.a, L.a);
}
)";

// One direction per pass: 11 texels, blur / 5 texels apart. The vertex colour carries the node's
// alpha into the last pass (intermediate passes draw with white).
const char kBlurSource[] = R"(precision mediump float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform vec2 blur;
uniform sampler2D uSampler;
uniform vec2 uTextureSize;
void main() {
    vec2 stride = blur / uTextureSize / 5.0;
    vec4 sum = vec4(0.0);
    for (int i = -5; i <= 5; i++) {
        sum += texture2D(uSampler, vTextureCoord + float(i) * stride);
    }
    gl_FragColor = sum / 11.0 * vColor;
}
)";

// Glow and drop shadow: 13 directions (0 to 2 pi inclusive, turned by a per-pixel random angle)
// of 7 weighted samples each, offset by dist along angle.
const char kGlowSource[] = R"(precision highp float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform sampler2D uSampler;
uniform float dist;
uniform float angle;
uniform vec4 color;
uniform float alpha;
uniform float blurX;
uniform float blurY;
uniform float strength;
uniform float inner;
uniform float knockout;
uniform float hideObject;
uniform vec2 uTextureSize;
const float PI = 3.14159265358979323846264;
void main() {
    vec2 px = vec2(1.0 / uTextureSize.x, 1.0 / uTextureSize.y);
    vec4 own = texture2D(uSampler, vTextureCoord);
    float offsetX = dist * cos(angle) * px.x;
    float offsetY = dist * sin(angle) * px.y;
    float random = fract(sin(dot(gl_FragCoord.xyz, vec3(12.9898, 78.233, 151.7182))) * 43758.5453);
    float rot = PI * 2.0 / 12.0 * random;
    float stepX = blurX * px.x / 7.0;
    float stepY = blurY * px.y / 7.0;
    float total = 0.0;
    float maxTotal = 0.0;
    for (int k = 0; k < 13; k++) {
        float a = PI * 2.0 / 12.0 * float(k);
        for (int i = 1; i <= 7; i++) {
            float r = float(i);
            vec4 s = texture2D(uSampler, vec2(vTextureCoord.x + r * stepX * cos(a + rot) - offsetX,
                                              vTextureCoord.y + r * stepY * sin(a + rot) + offsetY));
            total += (7.0 - r) * s.a;
            maxTotal += 7.0 - r;
        }
    }
    own.a = max(own.a, 0.0001);
    own.rgb = own.rgb / own.a;
    float outer = total / maxTotal * strength * alpha * (1.0 - inner) * max(min(hideObject, knockout), 1.0 - own.a);
    float innerGlow = (maxTotal - total) / maxTotal * strength * alpha * inner * own.a;
    own.a = max(own.a * knockout * (1.0 - hideObject), 0.0001);
    vec3 m1 = mix(own.rgb, color.rgb, innerGlow / (innerGlow + own.a));
    vec3 m2 = mix(m1, color.rgb, outer / (innerGlow + own.a + outer));
    float A = min(own.a + outer + innerGlow, 1.0);
    gl_FragColor = vec4(m2 * A, A) * vColor;
}
)";

// Compressed textures without alpha carry it in a second texture's red channel; a texel of no
// coverage there is not drawn.
#define VELMO_READ_ALPHA_MASK                                                   \
    "void main() {\n"                                                           \
    "    float a = texture2D(uSamplerAlphaMask, vTextureCoord).r;\n"            \
    "    if (a < 0.0039) {\n"                                                   \
    "        discard;\n"                                                        \
    "    }\n"                                                                   \
    "    vec4 c = texture2D(uSampler, vTextureCoord);\n"

// The mask value a is both the output alpha and the factor on the texel's rgb, so the colour is
// premultiplied by the mask before the vertex colour is applied.
const char kEtcAlphaSource[] = R"(precision lowp float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform sampler2D uSampler;
uniform sampler2D uSamplerAlphaMask;
)" VELMO_READ_ALPHA_MASK R"(    gl_FragColor = vec4(c.rgb * a, a) * vColor;
}
)";

// Reads the mask the same way as the plain ETC program, then sends the straight colour through the
// matrix and colorAdd, clamped to 0..1. Only the result's rgb is kept, scaled by the mask value a,
// which is also the output alpha.
const char kColorTransformEtcAlphaSource[] = R"(precision mediump float;
varying vec2 vTextureCoord;
varying vec4 vColor;
uniform mat4 matrix;
uniform vec4 colorAdd;
uniform sampler2D uSampler;
uniform sampler2D uSamplerAlphaMask;
)" VELMO_READ_ALPHA_MASK R"(    if (c.a > 0.0) {
        c.rgb /= c.a;
    }
    vec4 V = clamp(c * matrix + colorAdd, 0.0, 1.0);
    gl_FragColor = vec4(V.rgb * a, a) * vColor;
}
)";

// Writes only the vertex colour and declares no sampler, though the vertex stage still forwards
// texture coordinates.
const char kPrimitiveSource[] = R"(precision lowp float;
varying vec4 vColor;
void main() {
    gl_FragColor = vColor;
}
)";

// Row i must stay the program whose BuiltInProgram value is i, because getProgram and
// builtInProgram index this array by number; only the last row uses the plain vertex stage.
const ShaderProgramSource kPrograms[kBuiltInProgramCount] = {
    {"texture", kVertexSource, kTextureSource},
    {"colorTransform", kVertexSource, kColorTransformSource},
    {"blur", kVertexSource, kBlurSource},
    {"glow", kVertexSource, kGlowSource},
    {"etc_alpha", kVertexSource, kEtcAlphaSource},
    {"colorTransform_etc_alpha", kVertexSource, kColorTransformEtcAlphaSource},
    {"primitive", kVertexSource, kPrimitiveSource},
    {"texture_plain", kPlainVertexSource, kPlainTextureSource},
};

// Takes the string by value and trims the copy: "weights[0]" becomes "weights", while a bare "[0]"
// (size 3) and "a[1]" come back unchanged.
std::string withoutArraySuffix(std::string name) {
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
        name.resize(name.size() - 3);
    return name;
}

}  // namespace

// Indexes the table directly, so number must lie in 0 to kBuiltInProgramCount - 1; getProgram is
// the entry point that checks the range.
const ShaderProgramSource& builtInProgram(int32_t number) { return kPrograms[number]; }

uint32_t ShaderProgramCache::hashSource(std::string_view source) {
    uint32_t h = 0;
    for (char c : source)
        h = h * 131 + uint32_t(int32_t(static_cast<signed char>(c)));
    return h;
}

// Creates, sources and compiles in that order. The shader is returned even after a failed compile,
// so the failure shows up again when createProgram checks LINK_STATUS.
ObjectRef<WebGLShader> compileShader(WebGLContext& gl, GLenum type, const std::string& source) {
    ObjectRef<WebGLShader> shader = gl.createShader(type);
    gl.shaderSource(shader.get(), source);
    gl.compileShader(shader.get());
    if (!gl.getShaderParameter(shader.get(), GL_COMPILE_STATUS))
        VELMO_LOGE("%s%s", "ERROR::SHADER::VERTEX::COMPILATION_FAILED: msg: ",
                   gl.getShaderInfoLog(shader.get()).c_str());
    return shader;
}

ShaderProgramCache::ShaderProgramCache(WebGLContext* context) : gl(context) {}

ShaderProgramCache::~ShaderProgramCache() {
    // Walks records rather than slots. A slot only points into records, so each program and its
    // shaders are deleted once even when a record is shared.
    for (const std::unique_ptr<ShaderProgram>& record : records) {
        gl->deleteProgram(record->program.get());
        gl->deleteShader(record->vertexShader.get());
        gl->deleteShader(record->fragmentShader.get());
    }
}

ShaderProgram* ShaderProgramCache::getProgram(int32_t number) {
    if (number < 0 || number >= kBuiltInProgramCount)
        return nullptr;
    // A null slot means the program has not been made yet; the slot then keeps the record for
    // every later call, whether it linked or not.
    if (!slots[number]) {
        const ShaderProgramSource& source = kPrograms[number];
        slots[number] = createProgram(source.name, source.vertexSource, source.fragmentSource);
    }
    return slots[number];
}

ShaderProgram* ShaderProgramCache::createProgram(const char* name, const std::string& vertexSource,
                                                 const std::string& fragmentSource) {
    uint32_t vertexHash = hashSource(vertexSource), fragmentHash = hashSource(fragmentSource);
    // The hash comparison comes first, and the full string comparisons confirm a match, so
    // different texts with equal hashes still get separate records. The name is not compared: a
    // later caller with equal sources gets the earlier record, with its name.
    for (const std::unique_ptr<ShaderProgram>& record : records) {
        if (record->vertexHash == vertexHash && record->fragmentHash == fragmentHash &&
            record->vertexSource == vertexSource && record->fragmentSource == fragmentSource)
            return record.get();
    }
    auto record = std::make_unique<ShaderProgram>();
    record->name = name;
    record->vertexSource = vertexSource;
    record->fragmentSource = fragmentSource;
    record->vertexHash = vertexHash;
    record->fragmentHash = fragmentHash;
    // Both shaders are compiled before the program is created. A failed compile is only logged,
    // and the link below then fails.
    record->vertexShader = compileShader(*gl, GL_VERTEX_SHADER, vertexSource);
    record->fragmentShader = compileShader(*gl, GL_FRAGMENT_SHADER, fragmentSource);
    record->program = gl->createProgram();
    gl->attachShader(record->program.get(), record->vertexShader.get());
    gl->attachShader(record->program.get(), record->fragmentShader.get());
    gl->linkProgram(record->program.get());
    // A record that fails to link is still stored and returned, so later lookups with the same
    // sources find it instead of compiling again; users read linked before drawing.
    record->linked = gl->getProgramParameter(record->program.get(), GL_LINK_STATUS) != 0;
    if (!record->linked)
        VELMO_LOGE("ERROR::SHADER(%s)::PROGRAM::LINKING_FAILED::%s", name,
                   gl->getProgramInfoLog(record->program.get()).c_str());
    // Attributes whose info cannot be read are skipped, so the list may hold fewer entries than
    // GL_ACTIVE_ATTRIBUTES. Each location comes from a lookup by the reported name.
    int32_t attributes = gl->getProgramParameter(record->program.get(), GL_ACTIVE_ATTRIBUTES);
    for (int32_t i = 0; i < attributes; ++i) {
        ActiveInfo info;
        if (!gl->getActiveAttrib(record->program.get(), uint32_t(i), info))
            continue;
        record->attributes.push_back({info.name, gl->getAttribLocation(record->program.get(), info.name)});
    }
    int32_t uniforms = gl->getProgramParameter(record->program.get(), GL_ACTIVE_UNIFORMS);
    for (int32_t i = 0; i < uniforms; ++i) {
        ActiveInfo info;
        if (!gl->getActiveUniform(record->program.get(), uint32_t(i), info))
            continue;
        ShaderUniform uniform;
        // The stored name drops a trailing "[0]", but the location is still looked up with the
        // full name GL reported.
        uniform.name = withoutArraySuffix(info.name);
        uniform.type = info.type;
        uniform.location = gl->getUniformLocationRaw(record->program.get(), info.name);
        record->uniforms.push_back(std::move(uniform));
    }
    // The record lives on the heap behind its unique_ptr, so the returned pointer stays valid when
    // records grows.
    records.push_back(std::move(record));
    return records.back().get();
}

}  // namespace velmo
