// The executor's command table and its loop. Each entry's `run` reads its arguments in place
// (vectors and matrices reach GL as pointers into the stream) after the loop has checked that
// the whole command lies inside the stream.

#include "runtime/graphics/glbatch/GLBatchExecutor.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "runtime/core/Logger.h"
#include "runtime/graphics/canvas/Canvas2dContext.h"
#include "runtime/graphics/glbatch/GLBatch.h"
#include "runtime/graphics/image/ImageRegistry.h"
#include "runtime/graphics/webgl/WebGLContext.h"

namespace velmo {

// State of one glbatch call: the GLBatch whose tables resolve ids, and the selected entry's
// contexts. At most one of gl and c2d is set at a time, since glbatch and selectContext both leave
// gl null when the entry has a 2D context. Each command's target decides which one it needs.
struct GLBatchRun {
    GLBatch& batch;
    WebGLContext* gl = nullptr;
    Canvas2dContext* c2d = nullptr;
};

namespace {

using Kind = BatchObjectKind;
using Run = GLBatchRun;
using W = const uint32_t*;

// Reinterprets the word's bits as signed, so a word of 0xFFFFFFFF reads as -1.
inline int32_t i32(W a, int n) { return int32_t(a[n]); }
// The word holds the float's bit pattern, not its value: 0x3F800000 reads as 1.0f, not as a large
// integer.
inline float f32(W a, int n) { return std::bit_cast<float>(a[n]); }
// A pointer straight into the stream, valid only while the command runs. The floats read aligned
// because the bindings copy any buffer that does not start on a word boundary.
inline const float* floats(W a, int n) { return reinterpret_cast<const float*>(a + n); }
inline const int32_t* ints(W a, int n) { return reinterpret_cast<const int32_t*>(a + n); }
// Flags read from the word's low byte, as the writer stores them.
inline bool lowByte(W a, int n) { return (a[n] & 0xFF) != 0; }
// Flags that are true only when the word is exactly 1.
inline bool exactlyOne(W a, int n) { return a[n] == 1; }
// The string starts right after the command's fixed words; commandLength has already found its
// terminating zero inside the stream before run is called.
inline const char* text(W a, int n) { return reinterpret_cast<const char*>(a + n); }

// The batch object of a script id, or null with "batch object is lost" (the command is skipped).
BatchObject* liveObject(Run& r, uint32_t id) {
    // Ids come from the script's stream, so an id whose batch object was collected or never made
    // finds nothing here.
    BatchObject* object = r.batch.batchObject(id);
    if (!object)
        VELMO_LOGE("glbatch: batch object is lost");
    return object;
}

// The WebGL object of the kind that the id's batch object holds, or null with the line of the
// failure (the command is skipped).
template <class T>
T* resolve(Run& r, uint32_t id, Kind kind) {
    BatchObject* object = liveObject(r, id);
    if (!object)
        return nullptr;
    // A live batch object holding another kind, or nothing yet (its create command not run), also
    // counts as lost.
    WebGLObject* held = object->objectOf(kind);
    if (!held)
        VELMO_LOGE("glbatch: webgl object is lost");
    return static_cast<T*>(held);
}

// Binds: id 0 binds none; else the resolved object (skipped when it does not resolve).
template <class T, Kind kind, void (WebGLContext::*Bind)(GLenum, T*)>
void bindCommand(Run& r, W a) {
    T* object = nullptr;
    // An id of 0 binds none without any lookup. A nonzero id that does not resolve skips the
    // command rather than binding none, so a lost object never unbinds the current one.
    if (a[1] != 0 && !(object = resolve<T>(r, a[1], kind)))
        return;
    (r.gl->*Bind)(a[0], object);
}

// Deletes: an id naming no live batch object is skipped silently; another kind deletes none.
template <class T, Kind kind, void (WebGLContext::*Delete)(T*)>
void deleteCommand(Run& r, W a) {
    // Unlike the other commands, a dead id logs nothing here. When the batch object holds another
    // kind, objectOf gives null and the context's delete is called with null.
    BatchObject* object = r.batch.batchObject(a[0]);
    if (object)
        (r.gl->*Delete)(static_cast<T*>(object->objectOf(kind)));
}

// Operations on one resolved object.
template <class T, Kind kind, void (WebGLContext::*Op)(T*)>
void objectCommand(Run& r, W a) {
    // A failed resolve has already logged, so nothing more runs.
    if (T* object = resolve<T>(r, a[0], kind))
        (r.gl->*Op)(object);
}

template <Kind kind, class Made>
void storeCreated(Run& r, uint32_t id, Made made) {
    // The lookup is repeated after the create call. The batch object then holds the new object
    // through its own ObjectRef, replacing anything it held before.
    if (BatchObject* object = liveObject(r, id))
        object->store(kind, made.get());
}

template <class T, Kind kind, ObjectRef<T> (WebGLContext::*Create)()>
void createCommand(Run& r, W a) {
    // A dead id is checked before the create, so no GL object is made that no batch object would
    // hold.
    if (!liveObject(r, a[0]))
        return;
    storeCreated<kind>(r, a[0], (r.gl->*Create)());
}

void attachOrDetach(Run& r, W a, void (WebGLContext::*op)(WebGLProgram*, WebGLShader*)) {
    // Both ids must resolve, the first to a program and the second to a shader; either failing
    // logs and skips the command.
    auto* program = resolve<WebGLProgram>(r, a[0], Kind::Program);
    if (!program)
        return;
    if (auto* shader = resolve<WebGLShader>(r, a[1], Kind::Shader))
        (r.gl->*op)(program, shader);
}

void useProgram(Run& r, W a) {
    // Unlike objectCommand, only a dead id skips; a live batch object that holds no program passes
    // null to useProgram.
    BatchObject* object = liveObject(r, a[0]);
    if (object)
        r.gl->useProgram(static_cast<WebGLProgram*>(object->objectOf(Kind::Program)));
}

// Null when no registry is current or the id names no image; the drawing and texture calls are
// handed that null as it is.
NativeTexture* findImage(uint32_t id) {
    ImageRegistry* images = ImageRegistry::current();
    return images ? images->find(id) : nullptr;
}

// The command is n + 2 words: the image id is read only for the counts that carry one (a count
// of 0 ends the command before it).
void drawImage(Run& r, W a) {
    // a[0] is the count n of numbers after it, the image id first, so 3, 5 and 9 pick the canvas
    // drawImage forms with a position, a destination rectangle, or a source and a destination
    // rectangle. Other counts still consume their 2 + n words but draw nothing: a count of 4 uses
    // 6 words and is skipped.
    switch (a[0]) {
    case 3: r.c2d->drawImage(findImage(a[1]), f32(a, 2), f32(a, 3)); break;
    case 5: r.c2d->drawImage(findImage(a[1]), f32(a, 2), f32(a, 3), f32(a, 4), f32(a, 5)); break;
    case 9:
        r.c2d->drawImage(findImage(a[1]), f32(a, 2), f32(a, 3), f32(a, 4), f32(a, 5), f32(a, 6),
                         f32(a, 7), f32(a, 8), f32(a, 9));
        break;
    default: break;
    }
}

void selectContext(Run& r, W a) {
    // An id naming no live entry still runs. It clears the selection, so every later WebGL and 2D
    // command is skipped until another selectContext names a live entry.
    BatchContextEntry* entry = r.batch.entry(a[0]);
    // The selection is stored in the GLBatch as well as in the run, so it carries over to the next
    // flush and to the queries.
    r.batch.setCurrentEntry(entry);
    r.c2d = entry ? entry->canvas2d() : nullptr;
    // A 2D context takes precedence; gl stays null for such an entry, so WebGL commands aimed at
    // it are skipped.
    r.gl = entry && !r.c2d ? entry->webgl() : nullptr;
}

// The commands mapped here consume their words and do nothing, so the stream stays in step.
void skipped(Run&, W) {}

using GL = WebGLContext;
using C2 = Canvas2dContext;
constexpr auto WebGL = GLBatchTarget::WebGL;
constexpr auto Canvas2d = GLBatchTarget::Canvas2d;
constexpr auto Context = GLBatchTarget::Context;
constexpr auto Fixed = GLBatchForm::Fixed;
constexpr auto String = GLBatchForm::String;
constexpr auto ScriptNone = GLBatchScriptTable::None;
constexpr auto ScriptWebGL = GLBatchScriptTable::WebGL;
constexpr auto ScriptWebGLSpecial = GLBatchScriptTable::WebGLSpecial;
constexpr auto ScriptCanvas2d = GLBatchScriptTable::Canvas2d;
constexpr auto ScriptCanvas2dSpecial = GLBatchScriptTable::Canvas2dSpecial;

// clang-format off
constexpr GLBatchCommand kCommands[] = {
    {1, "activeTexture", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->activeTexture(a[0]); }},
    {2, "attachShader", WebGL, Fixed, 3, "oo", ScriptWebGL, [](Run& r, W a) { attachOrDetach(r, a, &GL::attachShader); }},
    {3, "bindBuffer", WebGL, Fixed, 3, "uo", ScriptWebGLSpecial, &bindCommand<WebGLBuffer, Kind::Buffer, &GL::bindBuffer>},
    {4, "bindFramebuffer", WebGL, Fixed, 3, "uo", ScriptWebGLSpecial, &bindCommand<WebGLFramebuffer, Kind::Framebuffer, &GL::bindFramebuffer>},
    {5, "bindRenderbuffer", WebGL, Fixed, 3, "uo", ScriptWebGLSpecial, &bindCommand<WebGLRenderbuffer, Kind::Renderbuffer, &GL::bindRenderbuffer>},
    {6, "bindTexture", WebGL, Fixed, 3, "uo", ScriptWebGLSpecial, &bindCommand<WebGLTexture, Kind::Texture, &GL::bindTexture>},
    {7, "blendColor", WebGL, Fixed, 5, "ffff", ScriptWebGL, [](Run& r, W a) { r.gl->blendColor(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3)); }},
    {8, "blendEquation", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->blendEquation(a[0]); }},
    {9, "blendEquationSeparate", WebGL, Fixed, 3, "uu", ScriptWebGL, [](Run& r, W a) { r.gl->blendEquationSeparate(a[0], a[1]); }},
    {10, "blendFunc", WebGL, Fixed, 3, "uu", ScriptWebGL, [](Run& r, W a) { r.gl->blendFunc(a[0], a[1]); }},
    {11, "blendFuncSeparate", WebGL, Fixed, 5, "uuuu", ScriptWebGL, [](Run& r, W a) { r.gl->blendFuncSeparate(a[0], a[1], a[2], a[3]); }},
    {12, "clear", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->clear(a[0]); }},
    {13, "clearColor", WebGL, Fixed, 5, "ffff", ScriptWebGL, [](Run& r, W a) { r.gl->clearColor(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3)); }},
    {14, "clearDepth", WebGL, Fixed, 2, "f", ScriptWebGL, [](Run& r, W a) { r.gl->clearDepth(f32(a, 0)); }},
    {15, "clearStencil", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->clearStencil(i32(a, 0)); }},
    {16, "colorMask", WebGL, Fixed, 5, "bbbb", ScriptWebGL, [](Run& r, W a) { r.gl->colorMask(a[0] != 0, a[1] != 0, a[2] != 0, a[3] != 0); }},
    {17, "compileShader", WebGL, Fixed, 2, "o", ScriptWebGL, &objectCommand<WebGLShader, Kind::Shader, &GL::compileShader>},
    {18, "copyTexImage2D", WebGL, Fixed, 9, "uuuuuuuu", ScriptWebGL, [](Run& r, W a) { r.gl->copyTexImage2D(a[0], i32(a, 1), a[2], i32(a, 3), i32(a, 4), i32(a, 5), i32(a, 6), i32(a, 7)); }},
    {19, "copyTexSubImage2D", WebGL, Fixed, 9, "uuuuuuuu", ScriptWebGL, [](Run& r, W a) { r.gl->copyTexSubImage2D(a[0], i32(a, 1), i32(a, 2), i32(a, 3), i32(a, 4), i32(a, 5), i32(a, 6), i32(a, 7)); }},
    {20, "cullFace", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->cullFace(a[0]); }},
    {21, "deleteBuffer", WebGL, Fixed, 2, "d", ScriptWebGL, &deleteCommand<WebGLBuffer, Kind::Buffer, &GL::deleteBuffer>},
    {22, "deleteFramebuffer", WebGL, Fixed, 2, "d", ScriptWebGL, &deleteCommand<WebGLFramebuffer, Kind::Framebuffer, &GL::deleteFramebuffer>},
    {23, "deleteProgram", WebGL, Fixed, 2, "d", ScriptWebGL, &deleteCommand<WebGLProgram, Kind::Program, &GL::deleteProgram>},
    {24, "deleteRenderbuffer", WebGL, Fixed, 2, "d", ScriptWebGL, &deleteCommand<WebGLRenderbuffer, Kind::Renderbuffer, &GL::deleteRenderbuffer>},
    {25, "deleteShader", WebGL, Fixed, 2, "d", ScriptWebGL, &deleteCommand<WebGLShader, Kind::Shader, &GL::deleteShader>},
    {26, "deleteTexture", WebGL, Fixed, 2, "d", ScriptWebGL, &deleteCommand<WebGLTexture, Kind::Texture, &GL::deleteTexture>},
    {27, "depthFunc", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->depthFunc(a[0]); }},
    {28, "depthMask", WebGL, Fixed, 2, "b", ScriptWebGL, [](Run& r, W a) { r.gl->depthMask(lowByte(a, 0)); }},
    {29, "depthRange", WebGL, Fixed, 3, "ff", ScriptWebGL, [](Run& r, W a) { r.gl->depthRange(f32(a, 0), f32(a, 1)); }},
    {30, "detachShader", WebGL, Fixed, 3, "oo", ScriptWebGL, [](Run& r, W a) { attachOrDetach(r, a, &GL::detachShader); }},
    {31, "disable", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->disable(a[0]); }},
    {32, "disableVertexAttribArray", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->disableVertexAttribArray(a[0]); }},
    {33, "drawArrays", WebGL, Fixed, 4, "uuu", ScriptWebGL, [](Run& r, W a) { r.gl->drawArrays(a[0], i32(a, 1), i32(a, 2)); }},
    {34, "drawElements", WebGL, Fixed, 5, "uuuu", ScriptWebGL, [](Run& r, W a) { r.gl->drawElements(a[0], i32(a, 1), a[2], int64_t(a[3])); }},
    {35, "enable", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->enable(a[0]); }},
    {36, "enableVertexAttribArray", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->enableVertexAttribArray(a[0]); }},
    {39, "framebufferRenderbuffer", WebGL, Fixed, 5, "uuuo", ScriptWebGL, [](Run& r, W a) {
        // There is no id-0 case here, unlike the binds: the renderbuffer must resolve or the
        // command is skipped.
        if (auto* rb = resolve<WebGLRenderbuffer>(r, a[3], Kind::Renderbuffer))
            r.gl->framebufferRenderbuffer(a[0], a[1], a[2], rb);
    }},
    {40, "framebufferTexture2D", WebGL, Fixed, 6, "uuuou", ScriptWebGL, [](Run& r, W a) {
        // The same holds for the texture; the level word follows the texture id.
        if (auto* texture = resolve<WebGLTexture>(r, a[3], Kind::Texture))
            r.gl->framebufferTexture2D(a[0], a[1], a[2], texture, i32(a, 4));
    }},
    {41, "frontFace", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->frontFace(a[0]); }},
    {42, "generateMipmap", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->generateMipmap(a[0]); }},
    {43, "hint", WebGL, Fixed, 3, "uu", ScriptWebGL, [](Run& r, W a) { r.gl->hint(a[0], a[1]); }},
    {44, "lineWidth", WebGL, Fixed, 2, "f", ScriptWebGL, [](Run& r, W a) { r.gl->lineWidth(f32(a, 0)); }},
    {45, "linkProgram", WebGL, Fixed, 2, "o", ScriptWebGL, &objectCommand<WebGLProgram, Kind::Program, &GL::linkProgram>},
    {46, "pixelStorei", WebGL, Fixed, 3, "uu", ScriptWebGL, [](Run& r, W a) { r.gl->pixelStorei(a[0], i32(a, 1)); }},
    {47, "polygonOffset", WebGL, Fixed, 3, "ff", ScriptWebGL, [](Run& r, W a) { r.gl->polygonOffset(f32(a, 0), f32(a, 1)); }},
    {48, "renderbufferStorage", WebGL, Fixed, 5, "uuuu", ScriptWebGL, [](Run& r, W a) { r.gl->renderbufferStorage(a[0], a[1], i32(a, 2), i32(a, 3)); }},
    {49, "sampleCoverage", WebGL, Fixed, 3, "fb", ScriptWebGL, [](Run& r, W a) { r.gl->sampleCoverage(f32(a, 0), lowByte(a, 1)); }},
    {50, "scissor", WebGL, Fixed, 5, "uuuu", ScriptWebGL, [](Run& r, W a) { r.gl->scissor(i32(a, 0), i32(a, 1), i32(a, 2), i32(a, 3)); }},
    {51, "stencilFunc", WebGL, Fixed, 4, "uuu", ScriptWebGL, [](Run& r, W a) { r.gl->stencilFunc(a[0], i32(a, 1), a[2]); }},
    {52, "stencilFuncSeparate", WebGL, Fixed, 5, "uuuu", ScriptWebGL, [](Run& r, W a) { r.gl->stencilFuncSeparate(a[0], a[1], i32(a, 2), a[3]); }},
    {53, "stencilMask", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->stencilMask(a[0]); }},
    {54, "stencilMaskSeparate", WebGL, Fixed, 3, "uu", ScriptWebGL, [](Run& r, W a) { r.gl->stencilMaskSeparate(a[0], a[1]); }},
    {55, "stencilOp", WebGL, Fixed, 4, "uuu", ScriptWebGL, [](Run& r, W a) { r.gl->stencilOp(a[0], a[1], a[2]); }},
    {56, "stencilOpSeparate", WebGL, Fixed, 5, "uuuu", ScriptWebGL, [](Run& r, W a) { r.gl->stencilOpSeparate(a[0], a[1], a[2], a[3]); }},
    {57, "texParameterf", WebGL, Fixed, 4, "uuf", ScriptWebGL, [](Run& r, W a) { r.gl->texParameterf(a[0], a[1], f32(a, 2)); }},
    {58, "texParameteri", WebGL, Fixed, 4, "uuu", ScriptWebGL, [](Run& r, W a) { r.gl->texParameteri(a[0], a[1], i32(a, 2)); }},
    // Uniform locations are GL's own; a v-form carries one vector.
    {59, "uniform1f", WebGL, Fixed, 3, "lf", ScriptWebGL, [](Run& r, W a) { r.gl->uniform1f(i32(a, 0), f32(a, 1)); }},
    {60, "uniform1fv", WebGL, Fixed, 3, "lv", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniform1fv(i32(a, 0), floats(a, 1), 1); }},
    {61, "uniform1i", WebGL, Fixed, 3, "lu", ScriptWebGL, [](Run& r, W a) { r.gl->uniform1i(i32(a, 0), i32(a, 1)); }},
    {62, "uniform1iv", WebGL, Fixed, 3, "lw", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniform1iv(i32(a, 0), ints(a, 1), 1); }},
    {63, "uniform2f", WebGL, Fixed, 4, "lff", ScriptWebGL, [](Run& r, W a) { r.gl->uniform2f(i32(a, 0), f32(a, 1), f32(a, 2)); }},
    {64, "uniform2fv", WebGL, Fixed, 4, "lvv", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniform2fv(i32(a, 0), floats(a, 1), 2); }},
    {65, "uniform2i", WebGL, Fixed, 4, "luu", ScriptWebGL, [](Run& r, W a) { r.gl->uniform2i(i32(a, 0), i32(a, 1), i32(a, 2)); }},
    {66, "uniform2iv", WebGL, Fixed, 4, "lww", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniform2iv(i32(a, 0), ints(a, 1), 2); }},
    {67, "uniform3f", WebGL, Fixed, 5, "lfff", ScriptWebGL, [](Run& r, W a) { r.gl->uniform3f(i32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3)); }},
    {68, "uniform3fv", WebGL, Fixed, 5, "lvvv", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniform3fv(i32(a, 0), floats(a, 1), 3); }},
    {69, "uniform3i", WebGL, Fixed, 5, "luuu", ScriptWebGL, [](Run& r, W a) { r.gl->uniform3i(i32(a, 0), i32(a, 1), i32(a, 2), i32(a, 3)); }},
    {70, "uniform3iv", WebGL, Fixed, 5, "lwww", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniform3iv(i32(a, 0), ints(a, 1), 3); }},
    {71, "uniform4f", WebGL, Fixed, 6, "lffff", ScriptWebGL, [](Run& r, W a) { r.gl->uniform4f(i32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3), f32(a, 4)); }},
    {72, "uniform4fv", WebGL, Fixed, 6, "lvvvv", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniform4fv(i32(a, 0), floats(a, 1), 4); }},
    {73, "uniform4i", WebGL, Fixed, 6, "luuuu", ScriptWebGL, [](Run& r, W a) { r.gl->uniform4i(i32(a, 0), i32(a, 1), i32(a, 2), i32(a, 3), i32(a, 4)); }},
    {74, "uniform4iv", WebGL, Fixed, 6, "lwwww", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniform4iv(i32(a, 0), ints(a, 1), 4); }},
    {75, "uniformMatrix2fv", WebGL, Fixed, 7, "lbmmmm", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniformMatrix2fv(i32(a, 0), lowByte(a, 1), floats(a, 2), 4); }},
    {76, "uniformMatrix3fv", WebGL, Fixed, 12, "lbmmmmmmmmm", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniformMatrix3fv(i32(a, 0), lowByte(a, 1), floats(a, 2), 9); }},
    {77, "uniformMatrix4fv", WebGL, Fixed, 19, "lbmmmmmmmmmmmmmmmm", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->uniformMatrix4fv(i32(a, 0), lowByte(a, 1), floats(a, 2), 16); }},
    {78, "useProgram", WebGL, Fixed, 2, "o", ScriptWebGL, &useProgram},
    {79, "validateProgram", WebGL, Fixed, 2, "o", ScriptWebGL, &objectCommand<WebGLProgram, Kind::Program, &GL::validateProgram>},
    {80, "vertexAttrib1f", WebGL, Fixed, 3, "uf", ScriptWebGL, [](Run& r, W a) { r.gl->vertexAttrib1f(a[0], f32(a, 1)); }},
    {81, "vertexAttrib1fv", WebGL, Fixed, 3, "uv", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->vertexAttrib1fv(a[0], floats(a, 1), 1); }},
    {82, "vertexAttrib2f", WebGL, Fixed, 4, "uff", ScriptWebGL, [](Run& r, W a) { r.gl->vertexAttrib2f(a[0], f32(a, 1), f32(a, 2)); }},
    {83, "vertexAttrib2fv", WebGL, Fixed, 4, "uvv", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->vertexAttrib2fv(a[0], floats(a, 1), 2); }},
    {84, "vertexAttrib3f", WebGL, Fixed, 5, "ufff", ScriptWebGL, [](Run& r, W a) { r.gl->vertexAttrib3f(a[0], f32(a, 1), f32(a, 2), f32(a, 3)); }},
    {85, "vertexAttrib3fv", WebGL, Fixed, 5, "uvvv", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->vertexAttrib3fv(a[0], floats(a, 1), 3); }},
    {86, "vertexAttrib4f", WebGL, Fixed, 6, "uffff", ScriptWebGL, [](Run& r, W a) { r.gl->vertexAttrib4f(a[0], f32(a, 1), f32(a, 2), f32(a, 3), f32(a, 4)); }},
    {87, "vertexAttrib4fv", WebGL, Fixed, 6, "uvvvv", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->vertexAttrib4fv(a[0], floats(a, 1), 4); }},
    {88, "vertexAttribPointer", WebGL, Fixed, 7, "uuubuu", ScriptWebGL, [](Run& r, W a) { r.gl->vertexAttribPointer(a[0], i32(a, 1), a[2], lowByte(a, 3), i32(a, 4), int64_t(a[5])); }},
    {89, "viewport", WebGL, Fixed, 5, "uuuu", ScriptWebGL, [](Run& r, W a) { r.gl->viewport(i32(a, 0), i32(a, 1), i32(a, 2), i32(a, 3)); }},
    {90, "createBuffer", WebGL, Fixed, 2, "n", ScriptWebGLSpecial, &createCommand<WebGLBuffer, Kind::Buffer, &GL::createBuffer>},
    {91, "createFramebuffer", WebGL, Fixed, 2, "n", ScriptWebGLSpecial, &createCommand<WebGLFramebuffer, Kind::Framebuffer, &GL::createFramebuffer>},
    {92, "createProgram", WebGL, Fixed, 2, "n", ScriptWebGLSpecial, &createCommand<WebGLProgram, Kind::Program, &GL::createProgram>},
    {93, "createRenderbuffer", WebGL, Fixed, 2, "n", ScriptWebGLSpecial, &createCommand<WebGLRenderbuffer, Kind::Renderbuffer, &GL::createRenderbuffer>},
    {94, "createShader", WebGL, Fixed, 3, "nu", ScriptWebGLSpecial, [](Run& r, W a) {
        // Follows createCommand's pattern but passes the shader type from a[1] to createShader.
        if (liveObject(r, a[0]))
            storeCreated<Kind::Shader>(r, a[0], r.gl->createShader(a[1]));
    }},
    {95, "createTexture", WebGL, Fixed, 2, "n", ScriptWebGLSpecial, &createCommand<WebGLTexture, Kind::Texture, &GL::createTexture>},
    {96, "texImage2D", WebGL, Fixed, 7, "uuuuui", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->texImage2DFromImage(a[0], i32(a, 1), a[2], a[3], a[4], findImage(a[5])); }},
    {97, "texSubImage2D", WebGL, Fixed, 8, "uuuuuui", ScriptWebGLSpecial, [](Run& r, W a) { r.gl->texSubImage2DFromImage(a[0], i32(a, 1), i32(a, 2), i32(a, 3), a[4], a[5], findImage(a[6])); }},
    {98, "bindAttribLocation", WebGL, String, 3, "ous", ScriptWebGLSpecial, [](Run& r, W a) {
        // Word 1 is the attribute index, and the name begins at word 2, after the fixed words.
        if (auto* program = resolve<WebGLProgram>(r, a[0], Kind::Program))
            r.gl->bindAttribLocation(program, a[1], std::string(text(a, 2)));
    }},

    {3001, "rotate", Canvas2d, Fixed, 2, "f", ScriptCanvas2d, [](Run& r, W a) { r.c2d->rotate(f32(a, 0)); }},
    {3002, "scale", Canvas2d, Fixed, 3, "ff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->scale(f32(a, 0), f32(a, 1)); }},
    {3003, "translate", Canvas2d, Fixed, 3, "ff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->translate(f32(a, 0), f32(a, 1)); }},
    {3004, "transform", Canvas2d, Fixed, 7, "ffffff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->transform(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3), f32(a, 4), f32(a, 5)); }},
    {3005, "setTransform", Canvas2d, Fixed, 7, "ffffff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->setTransform(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3), f32(a, 4), f32(a, 5)); }},
    {3006, "save", Canvas2d, Fixed, 1, "", ScriptCanvas2d, [](Run& r, W) { r.c2d->save(); }},
    {3007, "restore", Canvas2d, Fixed, 1, "", ScriptCanvas2d, [](Run& r, W) { r.c2d->restore(); }},
    {3009, "copyTexImage2DToCurrentTexture", Canvas2d, Fixed, 4, "uuu", ScriptCanvas2d, &skipped},
    {3010, "copyTexSubImage2DToCurrentTexture", Canvas2d, Fixed, 5, "uuuu", ScriptCanvas2d, &skipped},
    {3011, "beginPath", Canvas2d, Fixed, 1, "", ScriptCanvas2d, [](Run& r, W) { r.c2d->beginPath(); }},
    {3012, "closePath", Canvas2d, Fixed, 1, "", ScriptCanvas2d, [](Run& r, W) { r.c2d->closePath(); }},
    {3013, "moveTo", Canvas2d, Fixed, 3, "ff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->moveTo(f32(a, 0), f32(a, 1)); }},
    {3014, "lineTo", Canvas2d, Fixed, 3, "ff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->lineTo(f32(a, 0), f32(a, 1)); }},
    {3015, "fill", Canvas2d, Fixed, 1, "", ScriptCanvas2d, [](Run& r, W) { r.c2d->fill(); }},
    {3017, "stroke", Canvas2d, Fixed, 1, "", ScriptCanvas2d, [](Run& r, W) { r.c2d->stroke(); }},
    {3018, "bezierCurveTo", Canvas2d, Fixed, 7, "ffffff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->bezierCurveTo(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3), f32(a, 4), f32(a, 5)); }},
    {3019, "quadraticCurveTo", Canvas2d, Fixed, 5, "ffff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->quadraticCurveTo(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3)); }},
    {3020, "nativeArc", Canvas2d, Fixed, 7, "fffffb", ScriptCanvas2d, [](Run& r, W a) { r.c2d->arc(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3), f32(a, 4), exactlyOne(a, 5)); }},
    {3022, "nativeSetFontPath", Canvas2d, String, 1, "s", ScriptCanvas2dSpecial, [](Run& r, W a) { r.c2d->setFontPath(std::string(text(a, 0))); }},
    {3024, "nativeSetTextBaseline", Canvas2d, String, 1, "s", ScriptCanvas2dSpecial, [](Run& r, W a) { r.c2d->setTextBaseline(std::string(text(a, 0))); }},
    {3025, "nativeSetTextAlign", Canvas2d, String, 1, "s", ScriptCanvas2dSpecial, [](Run& r, W a) { r.c2d->setTextAlign(std::string(text(a, 0))); }},
    {3027, "nativeDrawImage", Canvas2d, GLBatchForm::DrawImage, 2, "u", ScriptCanvas2dSpecial, &drawImage},
    {3028, "nativeSetGlobalAlpha", Canvas2d, Fixed, 2, "f", ScriptCanvas2d, [](Run& r, W a) { r.c2d->setGlobalAlpha(f32(a, 0)); }},
    {3029, "nativeSetFillStyle", Canvas2d, Fixed, 2, "u", ScriptCanvas2dSpecial, [](Run& r, W a) { r.c2d->setFillStyle(a[0]); }},
    // A float, unlike the other 2D numbers written as words: widths below 1 and fractions count.
    {3030, "nativeSetLineWidth", Canvas2d, Fixed, 2, "f", ScriptCanvas2d, [](Run& r, W a) { r.c2d->setLineWidth(f32(a, 0)); }},
    {3031, "nativeSetLineCap", Canvas2d, Fixed, 2, "u", ScriptCanvas2d, [](Run& r, W a) { r.c2d->setLineCap(a[0]); }},
    {3032, "nativeSetStrokeStyle", Canvas2d, Fixed, 2, "u", ScriptCanvas2dSpecial, [](Run& r, W a) { r.c2d->setStrokeStyle(a[0]); }},
    {3033, "nativeSetFontInfo", Canvas2d, Fixed, 4, "fbb", ScriptCanvas2d, [](Run& r, W a) { r.c2d->setFontInfo(f32(a, 0), exactlyOne(a, 1), exactlyOne(a, 2)); }},
    {3034, "clearRect", Canvas2d, Fixed, 5, "uuuu", ScriptCanvas2d, [](Run& r, W a) { r.c2d->clearRect(i32(a, 0), i32(a, 1), i32(a, 2), i32(a, 3)); }},
    {3035, "clip", Canvas2d, Fixed, 1, "", ScriptCanvas2d, [](Run& r, W) { r.c2d->clip(); }},
    {3036, "fillRect", Canvas2d, Fixed, 5, "ffff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->fillRect(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3)); }},
    {3037, "rect", Canvas2d, Fixed, 5, "ffff", ScriptCanvas2d, [](Run& r, W a) { r.c2d->rect(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3)); }},
    {3038, "strokeText", Canvas2d, String, 3, "ffs", ScriptCanvas2dSpecial, [](Run& r, W a) { r.c2d->strokeText(std::string(text(a, 2)), f32(a, 0), f32(a, 1)); }},
    {3039, "fillText", Canvas2d, String, 3, "ffs", ScriptCanvas2dSpecial, [](Run& r, W a) { r.c2d->fillText(std::string(text(a, 2)), f32(a, 0), f32(a, 1)); }},
    {3041, "setCanvasWidth", Canvas2d, Fixed, 2, "u", ScriptCanvas2d, [](Run& r, W a) { r.c2d->setCanvasWidth(i32(a, 0)); }},
    {3042, "setCanvasHeight", Canvas2d, Fixed, 2, "u", ScriptCanvas2d, [](Run& r, W a) { r.c2d->setCanvasHeight(i32(a, 0)); }},

    {4001, "selectContext", Context, Fixed, 2, "u", ScriptNone, &selectContext},
    {4002, "copyTexImage2DToCurrentTexture", WebGL, Fixed, 4, "uuu", ScriptWebGL, &skipped},
    {4003, "drawToDrawingBuffer", WebGL, Fixed, 1, "", ScriptWebGL, [](Run& r, W) { r.gl->drawToDrawingBuffer(); }},
    {4004, "setCanvasWidth", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->setCanvasWidth(i32(a, 0)); }},
    {4005, "setCanvasHeight", WebGL, Fixed, 2, "u", ScriptWebGL, [](Run& r, W a) { r.gl->setCanvasHeight(i32(a, 0)); }},
};
// clang-format on

// The three dense dispatch tables, indexed by opcode minus the range's first opcode; a gap is an
// unassigned opcode.
template <size_t N>
using Dense = std::array<const GLBatchCommand*, N>;

// Built at compile time. Each command whose opcode falls in [first, first + N) takes slot opcode -
// first; every other slot stays null, which findGLBatchCommand reports as unknown. For example,
// bindAttribLocation, opcode 98, lands in slot 97 of the WebGL table.
template <size_t N>
constexpr Dense<N> denseTable(uint32_t first) {
    Dense<N> table{};
    for (const GLBatchCommand& c : kCommands) {
        if (c.opcode >= first && c.opcode < first + N)
            table[c.opcode - first] = &c;
    }
    return table;
}

// kContextFirst is also selectContext's opcode, which glbatch checks for when a stream starts with
// no selection.
constexpr uint32_t kWebGLFirst = 1, kCanvas2dFirst = 3001, kContextFirst = 4001;
// The sizes span each range from its lowest to its highest opcode: 1 to 98, 3001 to 3042 and 4001
// to 4005.
constexpr Dense<98> kWebGLTable = denseTable<98>(kWebGLFirst);
constexpr Dense<42> kCanvas2dTable = denseTable<42>(kCanvas2dFirst);
constexpr Dense<5> kContextTable = denseTable<5>(kContextFirst);
static_assert(kWebGLTable.size() == 98 && kCanvas2dTable.size() == 42 && kContextTable.size() == 5);

// Counts the non-null slots of a table.
constexpr size_t assignedIn(const auto& table) {
    size_t n = 0;
    for (const GLBatchCommand* c : table)
        n += c != nullptr;
    return n;
}
// 98 less 37 and 38; 42 less 3008, 3016, 3021, 3023, 3026 and 3040.
static_assert(assignedIn(kWebGLTable) == 96 && assignedIn(kCanvas2dTable) == 36 &&
                  assignedIn(kContextTable) == 5,
              "every command has its one place");
// Together with the counts above, this catches two commands sharing an opcode or one outside the
// ranges. Either would leave fewer filled slots than the 137 commands.
static_assert(std::size(kCommands) == 96 + 36 + 5, "no opcode outside the three ranges");

// A command's words follow from the writer's kinds: one word an argument, a string after them.
constexpr bool kindsMatchWords() {
    // Each letter but 's' is one word after the opcode, and `words` counts the opcode too.
    // uniformMatrix3fv's 11 letters give 12 words, and fillText's "ffs" gives 3 with form String.
    // nativeDrawImage's "u" gives 2, the opcode and count before its numbers.
    for (const GLBatchCommand& c : kCommands) {
        size_t arguments = 0;
        bool string = false;
        for (const char* k = c.kinds; *k; ++k)
            *k == 's' ? string = true : ++arguments;
        if (c.words != 1 + arguments || (c.form == GLBatchForm::String) != string)
            return false;
    }
    return true;
}
static_assert(kindsMatchWords(), "each command's kinds give its fixed words and its string");

// The length in words of the command at `at` when it fits in `count` words, else 0.
size_t commandLength(const GLBatchCommand& c, const uint32_t* words, size_t at, size_t count) {
    // The loop calls this only with at below count, so `left` is at least 1.
    size_t left = count - at;
    switch (c.form) {
    // `words` includes the opcode, so uniform4f needs 6 of the remaining words.
    case GLBatchForm::Fixed: return c.words <= left ? c.words : 0;
    case GLBatchForm::DrawImage: {
        // Both the opcode and the count word must be present before the count can be read.
        if (left < 2)
            return 0;
        // Widened to 64 bits so a count word near UINT32_MAX cannot wrap the sum on a 32-bit
        // size_t and pass the check.
        uint64_t length = 2 + uint64_t(words[at + 1]);
        return length <= left ? size_t(length) : 0;
    }
    case GLBatchForm::String: {
        // At least one word must follow the fixed ones to hold the string, even an empty one.
        if (c.words >= left)
            return 0;
        const auto* bytes = reinterpret_cast<const char*>(words + at + c.words);
        // The search covers only the words left in the stream, so a string with no zero byte
        // before the end makes the command not fit.
        const void* nul = std::memchr(bytes, 0, (left - c.words) * 4);
        if (!nul)
            return 0;
        size_t stringBytes = size_t(static_cast<const char*>(nul) - bytes);
        // The string and its zero take whole words. "abc" plus its zero fills one word (3 / 4 +
        // 1), and "abcd" needs two (4 / 4 + 1), so fillText with "abcd" is 3 + 2 = 5 words.
        return c.words + stringBytes / 4 + 1;
    }
    }
    // Reached only by a form value outside the three cases, which then counts as not fitting.
    return 0;
}

}  // namespace

// The whole command table in its written order, one entry per opcode.
std::span<const GLBatchCommand> glbatchCommands() {
    return kCommands;
}

const GLBatchCommand* findGLBatchCommand(uint32_t opcode) {
    // Unsigned subtraction wraps an opcode below a range's first to a huge number, so one
    // comparison tests both ends: opcode 0 gives 0 - 1 = UINT32_MAX for the WebGL table. A gap
    // such as 37 returns its null slot.
    if (opcode - kWebGLFirst < kWebGLTable.size())
        return kWebGLTable[opcode - kWebGLFirst];
    if (opcode - kCanvas2dFirst < kCanvas2dTable.size())
        return kCanvas2dTable[opcode - kCanvas2dFirst];
    if (opcode - kContextFirst < kContextTable.size())
        return kContextTable[opcode - kContextFirst];
    return nullptr;
}

void glbatch(GLBatch& batch, const uint32_t* words, int32_t count, size_t bufferWords) {
    // A null buffer is treated as empty.
    if (!words)
        bufferWords = 0;
    // With no entry selected, the stream must open with selectContext or nothing runs. bufferWords
    // is tested first, so words[0] is read only when the buffer has a word; this check comes
    // before count is looked at.
    if (!batch.currentEntry() && (bufferWords == 0 || words[0] != kContextFirst)) {
        VELMO_LOGE("glbatch: gl context is lost");
        return;
    }
    // count is clamped to the buffer, so the loop cannot read past it: count 10 over a 6-word
    // buffer runs 6 words, and a count below 1 runs none.
    size_t n = count < 1 ? 0 : std::min(size_t(count), bufferWords);
    if (n == 0)
        return;
    // A fresh run for each flush; only the selected entry carries over between flushes.
    GLBatchRun run{batch};
    // The run starts from the entry the previous flush left selected, with the same 2D-over-WebGL
    // rule as selectContext.
    if (BatchContextEntry* entry = batch.currentEntry()) {
        run.c2d = entry->canvas2d();
        run.gl = run.c2d ? nullptr : entry->webgl();
    }
    size_t at = 0;
    while (at < n) {
        uint32_t opcode = words[at];
        const GLBatchCommand* c = findGLBatchCommand(opcode);
        // An unknown opcode has no known length, so the rest of the flush is dropped rather than
        // read out of step.
        if (!c) {
            VELMO_LOGD("glbatch unknown command: %u", opcode);
            return;
        }
        size_t length = commandLength(*c, words, at, n);
        // A command that does not fit also ends the flush, and no part of it runs.
        if (length == 0) {
            VELMO_LOGE("glbatch: command %u at word %zu runs past the end of the stream", opcode,
                       at);
            return;
        }
        // Context commands always run. WebGL commands need gl and 2D commands need c2d; when that
        // context is missing, the command is stepped over by its length.
        bool hasContext = c->target == GLBatchTarget::Context ||
                          (c->target == GLBatchTarget::WebGL ? run.gl != nullptr
                                                             : run.c2d != nullptr);
        if (hasContext)
            c->run(run, words + at + 1);
        at += length;
    }
}

}  // namespace velmo
