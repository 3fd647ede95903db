// What every part of the context uses: the log line and kept GL error of a refused call, the
// memory one call may allocate, and the script engine told of native storage (buffers, textures,
// renderbuffers) as it grows. Kept apart
// so that the context's other files each call these and none calls another's helpers.

#include <cstdio>
#include <utility>

#include "runtime/core/Logger.h"
#include "runtime/graphics/AllocationBudget.h"
#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/script/ScriptMemory.h"

namespace velmo {

namespace {

const char* errorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "GL_INVALID_OPERATION";
    }
}

}  // namespace

void logWebGLError(const char* operation, const char* errorName, const char* text) {
    VELMO_LOGE("WebGL.%s: Error(%s): %s", operation, errorName, text);
}

void WebGLContext::refuse(const char* operation, GLenum error, const char* text) {
    logWebGLError(operation, errorName(error), text);
    if (keptError == GL_NO_ERROR)
        keptError = error;
}

bool WebGLContext::acceptsStorage(const char* operation, uint64_t bytes) {
    if (withinAllocationBudget(bytes))
        return true;
    char text[96];
    snprintf(text, sizeof text, "%llu MiB is more than the %llu MiB one call may allocate",
             static_cast<unsigned long long>((bytes >> 20) + ((bytes & 0xFFFFF) != 0)),
             static_cast<unsigned long long>(graphicsAllocationBudget() >> 20));
    refuse(operation, GL_OUT_OF_MEMORY, text);
    return false;
}

GLenum WebGLContext::getError() {
    makeCurrent();
    if (keptError != GL_NO_ERROR)
        return std::exchange(keptError, GL_NO_ERROR);
    return glGetError();
}

void WebGLContext::reportStorage(WebGLObject& object, uint64_t held) {
    if (uint64_t grown = object.storageToReport(held))
        reportNativeMemory(scriptContext(), size_t(grown));
}

}  // namespace velmo
