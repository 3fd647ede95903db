// WebGLContext's queries: of objects, of program and shader state, and getParameter, whose names
// are one table of how each is answered.

#include "runtime/graphics/webgl/WebGLContext.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

// A null program answers false without calling GL and leaves info as the caller passed it;
// otherwise the answer and the filled info come from GLStateShadow for the program's GL name.
bool WebGLContext::getActiveAttrib(WebGLProgram* program, uint32_t index, ActiveInfo& info) {
    makeCurrent();
    return program && GLStateShadow::getActiveAttrib(program->name(), index, info);
}

// Works the same way as getActiveAttrib: a null program answers false without calling GL, and
// otherwise GLStateShadow answers for the program's GL name.
bool WebGLContext::getActiveUniform(WebGLProgram* program, uint32_t index, ActiveInfo& info) {
    makeCurrent();
    return program && GLStateShadow::getActiveUniform(program->name(), index, info);
}

// A null program answers -1, the same value GL gives for a name that is not an active attribute,
// so callers need only one test.
int32_t WebGLContext::getAttribLocation(WebGLProgram* program, const std::string& name) {
    makeCurrent();
    return program ? glGetAttribLocation(program->name(), name.c_str()) : -1;
}

int32_t WebGLContext::getBufferParameter(GLenum target, GLenum pname) {
    makeCurrent();
    // Starts at 0 because GL writes nothing when it rejects the target or pname, so a rejected
    // query answers 0.
    GLint value = 0;
    glGetBufferParameteriv(target, pname, &value);
    return value;
}

std::string WebGLContext::getProgramInfoLog(WebGLProgram* program) {
    makeCurrent();
    return program ? GLStateShadow::getProgramInfoLog(program->name()) : std::string();
}

int32_t WebGLContext::getProgramParameter(WebGLProgram* program, GLenum pname) {
    makeCurrent();
    // Starts at -1, so a null program, or a pname GL rejects, answers -1 and not a real status;
    // link and delete statuses come back from GL as 0 or 1.
    GLint value = -1;
    if (program)
        glGetProgramiv(program->name(), pname, &value);
    return value;
}

int32_t WebGLContext::getRenderbufferParameter(GLenum target, GLenum pname) {
    makeCurrent();
    GLint value = -1;
    // Only these nine names reach GL. Any other pname answers -1 without a GL call, so it raises
    // no GL error and nothing is kept for getError.
    switch (pname) {
    case GL_RENDERBUFFER_WIDTH:
    case GL_RENDERBUFFER_HEIGHT:
    case GL_RENDERBUFFER_INTERNAL_FORMAT:
    case GL_RENDERBUFFER_RED_SIZE:
    case GL_RENDERBUFFER_GREEN_SIZE:
    case GL_RENDERBUFFER_BLUE_SIZE:
    case GL_RENDERBUFFER_ALPHA_SIZE:
    case GL_RENDERBUFFER_DEPTH_SIZE:
    case GL_RENDERBUFFER_STENCIL_SIZE:
        glGetRenderbufferParameteriv(target, pname, &value);
        break;
    default:
        break;
    }
    return value;
}

std::string WebGLContext::getShaderInfoLog(WebGLShader* shader) {
    makeCurrent();
    // A null shader answers an empty string, the same as a shader with no log, so callers cannot
    // tell the two apart.
    return shader ? GLStateShadow::getShaderInfoLog(shader->name()) : std::string();
}

int32_t WebGLContext::getShaderParameter(WebGLShader* shader, GLenum pname) {
    makeCurrent();
    // Same rule as getProgramParameter: a null shader or a rejected pname leaves the -1.
    GLint value = -1;
    if (shader)
        glGetShaderiv(shader->name(), pname, &value);
    return value;
}

WebGLContext::PrecisionFormat WebGLContext::getShaderPrecisionFormat(GLenum shadertype,
                                                                     GLenum precisiontype) {
    makeCurrent();
    // Zero-filled so that a pair GL rejects answers {0, 0, 0}. The result is built in the order
    // range[0], range[1], precision.
    GLint range[2] = {0, 0};
    GLint precision = 0;
    glGetShaderPrecisionFormat(shadertype, precisiontype, range, &precision);
    return {range[0], range[1], precision};
}

int32_t WebGLContext::getTexParameter(GLenum target, GLenum pname) {
    makeCurrent();
    // Only the two filters and the two wrap modes are asked of GL; any other pname answers -1
    // without a GL call.
    switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T: {
        GLint value = 0;
        glGetTexParameteriv(target, pname, &value);
        return value;
    }
    default:
        return -1;
    }
}

ScriptValue WebGLContext::getUniformLocation(WebGLProgram* program, const std::string& name) {
    // The number given to the script is the GL location plus one: GL location 0 becomes 1 and 5
    // becomes 6. A missing name or a null program (-1) becomes null instead.
    int32_t location = getUniformLocationRaw(program, name);
    if (location == -1)
        return ScriptValue::null();
    return ScriptValue::number(double(location) + 1);
}

int32_t WebGLContext::getUniformLocationRaw(WebGLProgram* program, const std::string& name) {
    makeCurrent();
    // This is the GL location as it is, with no shift; -1 for a null program.
    return program ? glGetUniformLocation(program->name(), name.c_str()) : -1;
}

int64_t WebGLContext::getVertexAttribOffset(uint32_t index, GLenum pname) {
    makeCurrent();
    // GL returns the attribute's offset as a pointer, so it is cast back through intptr_t to get a
    // number; an offset of 12 bytes answers 12. The pointer starts null, so a call GL rejects
    // answers 0.
    void* pointer = nullptr;
    glGetVertexAttribPointerv(index, pname, &pointer);
    return int64_t(reinterpret_cast<intptr_t>(pointer));
}

bool WebGLContext::isBuffer(WebGLBuffer* buffer) {
    makeCurrent();
    // Each is* method answers false for a null object without calling GL; for any other object GL
    // decides, using the object's current GL name.
    return buffer && glIsBuffer(buffer->name());
}

bool WebGLContext::isEnabled(GLenum cap) {
    makeCurrent();
    // No object is involved here, so GL answers for every cap, including ones GL rejects.
    return glIsEnabled(cap);
}

bool WebGLContext::isFramebuffer(WebGLFramebuffer* fb) {
    makeCurrent();
    return fb && glIsFramebuffer(fb->name());
}

bool WebGLContext::isProgram(WebGLProgram* program) {
    makeCurrent();
    return program && glIsProgram(program->name());
}

bool WebGLContext::isRenderbuffer(WebGLRenderbuffer* rb) {
    makeCurrent();
    return rb && glIsRenderbuffer(rb->name());
}

bool WebGLContext::isShader(WebGLShader* shader) {
    makeCurrent();
    return shader && glIsShader(shader->name());
}

bool WebGLContext::isTexture(WebGLTexture* texture) {
    makeCurrent();
    return texture && glIsTexture(texture->name());
}

// ---- getParameter ---------------------------------------------------------------------------

namespace {

// How getParameter answers for a name: from the context's own records, or by asking GL in the
// type WebGL gives that name's value.
enum class ParameterKind : uint8_t {
    Viewport,           // the viewport the script set, an Int32Array
    ScissorBox,         // the scissor box the script set, an Int32Array
    Int32Array4,        // GL's four integers, an Int32Array
    Int32Array2,        // GL's two integers, an Int32Array
    Float32Array4,      // GL's four floats, a Float32Array
    Float32Array2,      // GL's two floats, a Float32Array
    Boolean4,           // GL's four booleans, a Uint8Array
    CompressedFormats,  // GL's list of compressed formats, a Uint32Array
    ArrayBuffer,        // the bound objects, or null
    ElementArrayBuffer,
    Program,
    Framebuffer,
    Renderbuffer,
    Texture,            // the active unit's 2D or cube map texture, or null
    Version,            // "WebGL 1.0 (" GL's version ")"
    Text,               // GL's text as it is
    MaxTextureSize,     // the context's own limits
    TextureUnits,
    UnpackFlipY,        // the context's own pixel-store flags
    UnpackPremultiplyAlpha,
    Boolean,            // GL's boolean
    Enum,               // GL's integer read as unsigned
    Integer,            // GL's integer
    Float,              // GL's float
};

// One row of the table: a GL name and the kind that selects its case in getParameter's switch.
struct ParameterQuery {
    GLenum pname;
    ParameterKind kind;
};

// The rows may be in any order, because a sorted copy is built below. A name that has no row makes
// getParameter answer an empty ScriptValue.
constexpr ParameterQuery kParameterQueries[] = {
    {GL_VIEWPORT, ParameterKind::Viewport},
    {GL_SCISSOR_BOX, ParameterKind::ScissorBox},
    {GL_MAX_VIEWPORT_DIMS, ParameterKind::Int32Array2},
    {GL_COLOR_CLEAR_VALUE, ParameterKind::Float32Array4},
    {GL_BLEND_COLOR, ParameterKind::Float32Array4},
    {GL_DEPTH_RANGE, ParameterKind::Float32Array2},
    {GL_ALIASED_POINT_SIZE_RANGE, ParameterKind::Float32Array2},
    {GL_ALIASED_LINE_WIDTH_RANGE, ParameterKind::Float32Array2},
    {GL_COLOR_WRITEMASK, ParameterKind::Boolean4},
    {GL_COMPRESSED_TEXTURE_FORMATS, ParameterKind::CompressedFormats},
    {GL_ARRAY_BUFFER_BINDING, ParameterKind::ArrayBuffer},
    {GL_ELEMENT_ARRAY_BUFFER_BINDING, ParameterKind::ElementArrayBuffer},
    {GL_CURRENT_PROGRAM, ParameterKind::Program},
    {GL_FRAMEBUFFER_BINDING, ParameterKind::Framebuffer},
    {GL_RENDERBUFFER_BINDING, ParameterKind::Renderbuffer},
    {GL_TEXTURE_BINDING_2D, ParameterKind::Texture},
    {GL_TEXTURE_BINDING_CUBE_MAP, ParameterKind::Texture},
    {GL_VERSION, ParameterKind::Version},
    {GL_VENDOR, ParameterKind::Text},
    {GL_RENDERER, ParameterKind::Text},
    {GL_SHADING_LANGUAGE_VERSION, ParameterKind::Text},
    {GL_MAX_TEXTURE_SIZE, ParameterKind::MaxTextureSize},
    {kUnpackFlipYWebGL, ParameterKind::UnpackFlipY},
    {kUnpackPremultiplyAlphaWebGL, ParameterKind::UnpackPremultiplyAlpha},
    {GL_BLEND, ParameterKind::Boolean},
    {GL_CULL_FACE, ParameterKind::Boolean},
    {GL_DEPTH_TEST, ParameterKind::Boolean},
    {GL_DEPTH_WRITEMASK, ParameterKind::Boolean},
    {GL_DITHER, ParameterKind::Boolean},
    {GL_POLYGON_OFFSET_FILL, ParameterKind::Boolean},
    {GL_SAMPLE_COVERAGE_INVERT, ParameterKind::Boolean},
    {GL_SCISSOR_TEST, ParameterKind::Boolean},
    {GL_STENCIL_TEST, ParameterKind::Boolean},
    {GL_ACTIVE_TEXTURE, ParameterKind::Enum},
    {GL_BLEND_DST_ALPHA, ParameterKind::Enum},
    {GL_BLEND_DST_RGB, ParameterKind::Enum},
    {GL_BLEND_EQUATION_ALPHA, ParameterKind::Enum},
    {GL_BLEND_EQUATION_RGB, ParameterKind::Enum},
    {GL_BLEND_SRC_ALPHA, ParameterKind::Enum},
    {GL_BLEND_SRC_RGB, ParameterKind::Enum},
    {GL_CULL_FACE_MODE, ParameterKind::Enum},
    {GL_DEPTH_FUNC, ParameterKind::Enum},
    {GL_FRONT_FACE, ParameterKind::Enum},
    {GL_GENERATE_MIPMAP_HINT, ParameterKind::Enum},
    {GL_IMPLEMENTATION_COLOR_READ_FORMAT, ParameterKind::Enum},
    {GL_IMPLEMENTATION_COLOR_READ_TYPE, ParameterKind::Enum},
    {GL_STENCIL_BACK_FAIL, ParameterKind::Enum},
    {GL_STENCIL_BACK_FUNC, ParameterKind::Enum},
    {GL_STENCIL_BACK_PASS_DEPTH_FAIL, ParameterKind::Enum},
    {GL_STENCIL_BACK_PASS_DEPTH_PASS, ParameterKind::Enum},
    {GL_STENCIL_BACK_VALUE_MASK, ParameterKind::Enum},
    {GL_STENCIL_BACK_WRITEMASK, ParameterKind::Enum},
    {GL_STENCIL_FAIL, ParameterKind::Enum},
    {GL_STENCIL_FUNC, ParameterKind::Enum},
    {GL_STENCIL_PASS_DEPTH_FAIL, ParameterKind::Enum},
    {GL_STENCIL_PASS_DEPTH_PASS, ParameterKind::Enum},
    {GL_STENCIL_VALUE_MASK, ParameterKind::Enum},
    {GL_STENCIL_WRITEMASK, ParameterKind::Enum},
    // ES 2.0 has no colour-space conversion state: GL answers with an error and 0.
    {kUnpackColorspaceConversionWebGL, ParameterKind::Enum},
    {GL_ALPHA_BITS, ParameterKind::Integer},
    {GL_BLUE_BITS, ParameterKind::Integer},
    {GL_DEPTH_BITS, ParameterKind::Integer},
    {GL_GREEN_BITS, ParameterKind::Integer},
    {GL_RED_BITS, ParameterKind::Integer},
    {GL_STENCIL_BITS, ParameterKind::Integer},
    {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, ParameterKind::TextureUnits},
    {GL_MAX_CUBE_MAP_TEXTURE_SIZE, ParameterKind::Integer},
    {GL_MAX_FRAGMENT_UNIFORM_VECTORS, ParameterKind::Integer},
    {GL_MAX_RENDERBUFFER_SIZE, ParameterKind::Integer},
    {GL_MAX_TEXTURE_IMAGE_UNITS, ParameterKind::TextureUnits},
    {GL_MAX_VARYING_VECTORS, ParameterKind::Integer},
    {GL_MAX_VERTEX_ATTRIBS, ParameterKind::Integer},
    {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, ParameterKind::TextureUnits},
    {GL_MAX_VERTEX_UNIFORM_VECTORS, ParameterKind::Integer},
    {GL_PACK_ALIGNMENT, ParameterKind::Integer},
    {GL_UNPACK_ALIGNMENT, ParameterKind::Integer},
    {GL_SAMPLE_BUFFERS, ParameterKind::Integer},
    {GL_SAMPLES, ParameterKind::Integer},
    {GL_STENCIL_BACK_REF, ParameterKind::Integer},
    {GL_STENCIL_CLEAR_VALUE, ParameterKind::Integer},
    {GL_STENCIL_REF, ParameterKind::Integer},
    {GL_SUBPIXEL_BITS, ParameterKind::Integer},
    {GL_DEPTH_CLEAR_VALUE, ParameterKind::Float},
    {GL_LINE_WIDTH, ParameterKind::Float},
    {GL_POLYGON_OFFSET_FACTOR, ParameterKind::Float},
    {GL_POLYGON_OFFSET_UNITS, ParameterKind::Float},
    {GL_SAMPLE_COVERAGE_VALUE, ParameterKind::Float},
};

// The table by name, sorted at compile time so that a lookup is a binary search.
constexpr auto kSortedParameterQueries = [] {
    // Copies the rows and sorts them by pname when the program is compiled. This needs constexpr
    // std::copy and std::sort (C++20), and it leaves kParameterQueries itself unsorted.
    std::array<ParameterQuery, std::size(kParameterQueries)> sorted{};
    std::copy(std::begin(kParameterQueries), std::end(kParameterQueries), sorted.begin());
    std::sort(sorted.begin(), sorted.end(),
              [](const ParameterQuery& a, const ParameterQuery& b) { return a.pname < b.pname; });
    return sorted;
}();
// After sorting, equal names sit next to each other, so adjacent_find catches any name listed
// twice, and the build fails rather than letting a lookup pick one row at random.
static_assert(std::adjacent_find(kSortedParameterQueries.begin(), kSortedParameterQueries.end(),
                                 [](const ParameterQuery& a, const ParameterQuery& b) {
                                     return a.pname == b.pname;
                                 }) == kSortedParameterQueries.end(),
              "each name answers one way");

const ParameterQuery* findParameterQuery(GLenum pname) {
    // lower_bound returns where the name would go even when it is absent, so the match is checked.
    // The returned pointer is into static storage and stays valid for the whole program.
    auto at = std::lower_bound(kSortedParameterQueries.begin(), kSortedParameterQueries.end(), pname,
                               [](const ParameterQuery& query, GLenum name) { return query.pname < name; });
    return at != kSortedParameterQueries.end() && at->pname == pname ? &*at : nullptr;
}

template <class T, uint32_t Tag, size_t N>
ScriptValue arrayValue(const T (&values)[N]) {
    return ScriptValue::fromBuffer(Tag, values, sizeof(values));
}

template <size_t N>
ScriptValue integersValue(GLenum pname) {
    // N must be at least the number of values GL writes for pname, or GL writes past v. The
    // zero-fill makes a pname GL rejects answer all zeros.
    int32_t v[N] = {};
    glGetIntegerv(pname, v);
    return arrayValue<int32_t, kScriptInt32Array>(v);
}

template <size_t N>
ScriptValue floatsValue(GLenum pname) {
    // Same rule as integersValue: N must cover every float GL writes for pname, and values GL
    // leaves unwritten stay 0.
    float v[N] = {};
    glGetFloatv(pname, v);
    return arrayValue<float, kScriptFloat32Array>(v);
}

ScriptValue stringParameter(GLenum pname, const char* format) {
    // If GL has no string for the name, the answer is null. With no format the text is returned as
    // GL gave it; with a format, an "OpenGL ES 2.0" answer becomes "WebGL 1.0 (OpenGL ES 2.0)".
    const GLubyte* text = glGetString(pname);
    if (!text)
        return ScriptValue::null();
    if (!format)
        return ScriptValue::fromCString(reinterpret_cast<const char*>(text));
    std::string s = std::string(format) + reinterpret_cast<const char*>(text) + ")";
    return ScriptValue::fromString(s);
}

ScriptValue objectValue(CoreObject* object) {
    // A null object answers script null, which is how an unbound target or an unused program
    // reads.
    return object ? ScriptValue::fromObject(object) : ScriptValue::null();
}

}  // namespace

ScriptValue WebGLContext::getParameter(GLenum pname) {
    makeCurrent();
    // With no GL context, and below for a name with no row, the answer is an empty ScriptValue,
    // which is not the null given for an unbound object.
    if (!glContext)
        return ScriptValue();
    const ParameterQuery* query = findParameterQuery(pname);
    if (!query)
        return ScriptValue();
    // Only the Texture case reads this record; every other kind asks GL or reads the context's own
    // fields.
    const GLStateShadow& record = *glContext->getStateShadow();
    switch (query->kind) {
    // The boxes as the script set them, in the drawing buffer's pixels: what GL holds for the
    // window is mapped onto its pixels, and a page that puts a box back through the getter must
    // not see it grow with the screen's scale.
    case ParameterKind::Viewport:
    case ParameterKind::ScissorBox: {
        const GLBox& b = query->kind == ParameterKind::Viewport ? viewportRect : scissorRect;
        int32_t v[4] = {b.x, b.y, b.width, b.height};
        return arrayValue<int32_t, kScriptInt32Array>(v);
    }
    // These array kinds call GL directly; each helper's N must match the number of values GL
    // writes for the names that use that kind.
    case ParameterKind::Int32Array4:
        return integersValue<4>(pname);
    case ParameterKind::Int32Array2:
        return integersValue<2>(pname);
    case ParameterKind::Float32Array4:
        return floatsValue<4>(pname);
    case ParameterKind::Float32Array2:
        return floatsValue<2>(pname);
    case ParameterKind::Boolean4: {
        GLboolean v[4] = {0, 0, 0, 0};
        glGetBooleanv(pname, v);
        // Each GLboolean is copied into one byte, so the script gets four 0 or 1 values, one per
        // channel: red, green, blue, alpha.
        uint8_t bytes[4] = {v[0], v[1], v[2], v[3]};
        return arrayValue<uint8_t, kScriptUint8Array>(bytes);
    }
    case ParameterKind::CompressedFormats: {
        GLint count = 0;
        // The count is asked first so the list can be sized for it. A count of zero or less
        // answers an empty Uint32Array without asking for the list. The GLint bytes are then
        // passed on as unsigned values of the same width.
        glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
        if (count <= 0)
            return ScriptValue::fromBuffer(kScriptUint32Array, nullptr, 0);
        std::vector<GLint> formats(size_t(count), 0);
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
        return ScriptValue::fromBuffer(kScriptUint32Array, formats.data(),
                                       formats.size() * sizeof(GLint));
    }
    // These five answers come from the context's own references, not from GL, so a binding another
    // user of the GL context changed does not show here.
    case ParameterKind::ArrayBuffer:
        return objectValue(arrayBuffer.get());
    case ParameterKind::ElementArrayBuffer:
        return objectValue(elementArrayBuffer.get());
    case ParameterKind::Program:
        return objectValue(currentProgram.get());
    case ParameterKind::Framebuffer:
        return objectValue(framebuffer.get());
    case ParameterKind::Renderbuffer:
        return objectValue(renderbuffer.get());
    case ParameterKind::Texture: {
        // A missing bindings table, or an active unit at or past the unit count, answers null
        // rather than reading outside the table.
        if (!record.unitBindings || record.activeUnit >= record.textureUnitCount)
            return ScriptValue::null();
        // Only GL_TEXTURE_BINDING_2D and GL_TEXTURE_BINDING_CUBE_MAP map to this kind, so slot 0
        // holds the 2D texture and slot 1 holds the cube map.
        int slot = pname == GL_TEXTURE_BINDING_2D ? 0 : 1;
        CountedGLTexture* held = record.unitBindings[record.activeUnit].objects[slot];
        return objectValue(held ? nativeCast<WebGLTexture>(held->textureNative()) : nullptr);
    }
    case ParameterKind::Version:
        return stringParameter(GL_VERSION, "WebGL 1.0 (");
    case ParameterKind::Text:
        return stringParameter(pname, nullptr);
    case ParameterKind::MaxTextureSize:
        // Answered from the context's own limit without a GL call, so the value can differ from
        // GL's GL_MAX_TEXTURE_SIZE.
        return ScriptValue::number(maxTextureSize);
    case ParameterKind::TextureUnits:
        // Three names map to this kind: the fragment count and the combined count are picked by
        // name, and everything else, which is only GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, gets the
        // vertex count.
        return ScriptValue::number(pname == GL_MAX_TEXTURE_IMAGE_UNITS ? textureUnits.fragment
                                   : pname == GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS
                                       ? textureUnits.combined
                                       : textureUnits.vertex);
    case ParameterKind::UnpackFlipY:
        // Both pixel-store flags are the context's own and are never asked of GL.
        return ScriptValue::boolean(flipY);
    case ParameterKind::UnpackPremultiplyAlpha:
        return ScriptValue::boolean(premultiplyAlpha);
    case ParameterKind::Boolean: {
        GLboolean value = GL_FALSE;
        glGetBooleanv(pname, &value);
        // Any value other than GL_FALSE answers true.
        return ScriptValue::boolean(value != GL_FALSE);
    }
    case ParameterKind::Enum: {
        GLint value = 0;
        glGetIntegerv(pname, &value);
        // Read as unsigned, so a mask with all bits set comes back as 4294967295 instead of -1.
        return ScriptValue::number(double(uint32_t(value)));
    }
    case ParameterKind::Integer: {
        GLint value = 0;
        glGetIntegerv(pname, &value);
        // Signed values are kept as they are, so a negative answer stays negative.
        return ScriptValue::number(value);
    }
    case ParameterKind::Float: {
        GLfloat value = 0;
        glGetFloatv(pname, &value);
        // The GL float is widened to double for the script, which adds no precision: 0.1f reads as
        // 0.10000000149011612.
        return ScriptValue::number(value);
    }
    }
    // Only reached for a kind value that none of the enum's cases names; it answers the same empty
    // value as an unknown name.
    return ScriptValue();
}

}  // namespace velmo
