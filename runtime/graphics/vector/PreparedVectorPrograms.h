#pragma once
// The canvas renderer's programs made ahead, on a worker of the start, in the shared 2D context
// it makes there before anything asks for one (platform::EAGLContext::prepareInBackground).
//
// A software driver generates code at a program's first draw in a context, for that program, that
// context and the draw's state: the vertex and fragment code of the state (read from the shader
// cache when warm), kept with the program object, and the rasteriser's set-up for the fragment
// shader's inputs (never cached), kept with the context. The first canvas frame paid for all of
// it on the main thread. Here each variant's program is built and drawn once into a small target,
// in the state a canvas frame first draws it with, and the first renderer of that context takes
// the programs instead of building its own.
//
// The names of everything made are taken first (reserveVectorPrograms), before the main thread
// makes any GL object, and nothing is deleted on the worker: GL gives the lowest free name, so
// objects made or deleted beside the main thread's would give its objects other names from run
// to run. What the drawing needed goes with the first program taken, on the main thread.

#include "runtime/graphics/vector/VectorShader.h"

namespace velmo {

// With the context `contextHandle` current: makes the objects prepareVectorPrograms uses (the
// programs' shaders and programs, the target's textures, stencil and framebuffer), empty.
void reserveVectorPrograms(void* contextHandle);

// With the same context current, after reserveVectorPrograms: compiles the programs of every
// variant into those objects and draws each once, then leaves the context's bindings and state as
// a new context has them. No GL state record is touched (a worker calls both).
void prepareVectorPrograms(void* contextHandle, bool antialias, bool yDown);

// The program prepareVectorPrograms made for `variant` with these flags, when `contextHandle` is
// the context it drew in (and is current); each is handed out once, and the taker deletes it as
// its own. The first one taken also deletes the target the drawing used.
bool takePreparedVectorProgram(void* contextHandle, bool antialias, bool yDown, VectorVariant variant,
                               VectorProgram& out);

}  // namespace velmo
