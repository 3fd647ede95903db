#pragma once
// The display-list renderer's GLSL ES 1.00 programs and its cache of linked programs.
//
// Seven built-in programs share one vertex stage, the eighth draws plain vertices with the
// texture alone; a program's number is its index in the table
// everywhere in the renderer. Custom filters bring their own sources. The cache compiles each
// distinct pair of sources once (found by a hash of each source, confirmed byte by byte; the
// name plays no part), learns every active attribute and uniform, and keeps the records until it
// is destroyed with the renderer. A program that fails to compile or link is logged and kept,
// marked unlinked, and the renderer skips the draws that would use it.
//
// Every program reads the 20-byte vertex: "aVertexPosition" (2 floats at byte 0),
// "aTextureCoord" (2 floats at byte 8) and "aColor" (4 normalised bytes at byte 16); or the
// 16-byte plain vertex, the same without the colour, where "aColor" is white for every vertex.
// Main thread only.

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/graphics/webgl/WebGLObjects.h"

namespace velmo {

enum BuiltInProgram : int32_t {
    ProgramTexture = 0,
    ProgramColorTransform = 1,
    ProgramBlur = 2,
    ProgramGlow = 3,
    ProgramEtcAlpha = 4,
    ProgramColorTransformEtcAlpha = 5,
    ProgramPrimitive = 6,
    ProgramTexturePlain = 7,
};
inline constexpr int32_t kBuiltInProgramCount = 8;

struct ShaderProgramSource {
    const char* name;
    const char* vertexSource;
    const char* fragmentSource;
};

// The built-in programs by number.
const ShaderProgramSource& builtInProgram(int32_t number);

struct ShaderUniform {
    std::string name;  // as GL names it, without an array's "[0]"
    GLenum type = 0;
    int32_t location = -1;
    std::vector<uint32_t> values;  // a filter value's f32 or i32 bits, made on demand
};

struct ShaderAttribute {
    std::string name;
    int32_t location = -1;
};

class ShaderProgram {
public:
    std::string name;
    std::string vertexSource;
    std::string fragmentSource;
    uint32_t vertexHash = 0;
    uint32_t fragmentHash = 0;
    bool linked = false;
    ObjectRef<WebGLShader> vertexShader;
    ObjectRef<WebGLShader> fragmentShader;
    ObjectRef<WebGLProgram> program;
    std::vector<ShaderAttribute> attributes;
    std::vector<ShaderUniform> uniforms;
};

class ShaderProgramCache {
public:
    explicit ShaderProgramCache(WebGLContext* context);
    // Deletes every program and its shaders (with the context current).
    ~ShaderProgramCache();
    ShaderProgramCache(const ShaderProgramCache&) = delete;
    ShaderProgramCache& operator=(const ShaderProgramCache&) = delete;

    // The built-in program of that number, made on first use.
    ShaderProgram* getProgram(int32_t number);
    // A record for these sources, shared when one with equal sources exists.
    ShaderProgram* createProgram(const char* name, const std::string& vertexSource,
                                 const std::string& fragmentSource);
    size_t size() const { return records.size(); }

    // h = h · 131 + c over the bytes taken as signed chars, in 32-bit unsigned arithmetic.
    static uint32_t hashSource(std::string_view source);

private:
    WebGLContext* gl;
    std::vector<std::unique_ptr<ShaderProgram>> records;
    ShaderProgram* slots[kBuiltInProgramCount] = {};
};

// A compiled shader; a compile failure logs the shader's info log and still answers the shader.
ObjectRef<WebGLShader> compileShader(WebGLContext& gl, GLenum type, const std::string& source);

}  // namespace velmo
