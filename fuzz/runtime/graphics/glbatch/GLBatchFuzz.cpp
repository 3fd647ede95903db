// Any word stream handed to the glbatch executor must run without a crash, a read outside its
// buffer or undefined behaviour: what a page script can send through nativeFlushCmd. One live
// GLBatch for the process, with a WebGL and a 2D context on headless GL, a few batch objects and
// two images; each input is one flush, its bytes read as words, after a select of one of the two
// contexts. What an input made goes with it (endInput): kept from input to input, the objects,
// queued drawings, saved states and paths of millions of inputs filled the driver's memory.
// Sizes the stream may ask storage for (canvas sides, renderbuffers, texture copies) are masked
// small: a side of 16,384 asks the driver for a gigabyte, which says nothing about the executor.
// Coordinates are not: copies read source rectangles at any integers.
//
//   ninja -C build-fuzz glbatch_fuzz_corpus
//   MESA_GLES_VERSION_OVERRIDE=2.0 build-fuzz/fuzz/runtime/graphics/glbatch/glbatch_fuzz \
//       -max_total_time=600 build-fuzz/fuzz/runtime/graphics/glbatch/corpus

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "fuzz/runtime/graphics/FuzzGraphicsHost.h"
#include "runtime/graphics/canvas/Canvas2dContext.h"
#include "runtime/graphics/glbatch/GLBatch.h"
#include "runtime/graphics/glbatch/GLBatchExecutor.h"
#include "runtime/graphics/image/ImageRegistry.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/graphics/webgl/WebGLContext.h"

namespace {

using namespace velmo;
using velmo::fuzz::fuzzGraphicsHost;

class FuzzImages final : public ImageRegistry {
public:
    void add(uint32_t id, NativeTexture* texture) override { images.emplace(id, texture); }
    void remove(uint32_t id, NativeTexture*) override { images.erase(id); }
    NativeTexture* find(uint32_t id) const override {
        auto it = images.find(id);
        return it == images.end() ? nullptr : it->second;
    }
    std::map<uint32_t, NativeTexture*> images;
};

struct World {
    FuzzImages images;
    ObjectRef<WebGLContext> gl;
    ObjectRef<Canvas2dContext> canvas2d;
    ObjectRef<GLBatch> batch;
    uint32_t glId = 0, canvas2dId = 0;
    std::vector<BatchObject*> objects;
    std::vector<ObjectRef<NativeTexture>> textures;
};

World& world() {
    static World* made = [] {
        fuzzGraphicsHost();
        auto* w = new World;
        w->gl = ObjectRef<WebGLContext>::adopt(new WebGLContext(nullptr, 15));
        w->canvas2d = ObjectRef<Canvas2dContext>::adopt(new Canvas2dContext(nullptr));
        w->batch = ObjectRef<GLBatch>::adopt(new GLBatch());
        w->glId = w->batch->getContextBatchId(w->gl.get());
        w->canvas2dId = w->batch->getContextBatchId(w->canvas2d.get());
        w->objects = w->batch->createBatchObjects(12);
        for (uint32_t id : {1u, 2u}) {
            w->textures.push_back(ObjectRef<NativeTexture>::adopt(new NativeTexture()));
            w->images.images[id] = w->textures.back().get();
        }
        return w;
    }();
    return *made;
}

// The argument words of a command that size storage: copyTexImage2D's width and height (its
// source x and y stay whole), renderbufferStorage's and both canvases' sides: the first word after
// the opcode and how many.
struct SizeWords {
    size_t first = 0, count = 0;
};
SizeWords sizeWords(uint32_t opcode) {
    switch (opcode) {
    case 18: return {6, 2};
    case 48: return {3, 2};
    case 3041:
    case 3042:
    case 4004:
    case 4005: return {1, 1};
    default: return {};
    }
}

// What an input of `words` words made goes: the 2D context draws what it queued and drops its
// path and saved states (one a word at most); every WebGL object the batch objects hold is
// deleted, as a page's deleteTexture would, and let go.
void endInput(World& w, size_t words) {
    Canvas2dContext& c2d = *w.canvas2d;
    c2d.flushFrame();
    c2d.beginPath();
    for (size_t i = 0; i < words; ++i)
        c2d.restore();
    WebGLContext& gl = *w.gl;
    for (BatchObject* object : w.objects) {
        WebGLObject* held = object->object();
        switch (object->kind()) {
        case BatchObjectKind::Buffer: gl.deleteBuffer(static_cast<WebGLBuffer*>(held)); break;
        case BatchObjectKind::Framebuffer: gl.deleteFramebuffer(static_cast<WebGLFramebuffer*>(held)); break;
        case BatchObjectKind::Program: gl.deleteProgram(static_cast<WebGLProgram*>(held)); break;
        case BatchObjectKind::Renderbuffer: gl.deleteRenderbuffer(static_cast<WebGLRenderbuffer*>(held)); break;
        case BatchObjectKind::Shader: gl.deleteShader(static_cast<WebGLShader*>(held)); break;
        case BatchObjectKind::Texture: gl.deleteTexture(static_cast<WebGLTexture*>(held)); break;
        case BatchObjectKind::None: break;
        }
        object->store(BatchObjectKind::None, nullptr);
    }
    gl.getError();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    if (size < 1)
        return 0;
    // The bytes after the first, as words: a last partial word is filled with zeros.
    std::vector<uint32_t> words(2 + (size - 1 + 3) / 4);
    words[0] = 4001;
    words[1] = data[0] & 1 ? w.canvas2dId : w.glId;
    std::memcpy(words.data() + 2, data + 1, size - 1);
    for (size_t i = 2; i < words.size(); ++i) {
        SizeWords sized = sizeWords(words[i]);
        for (size_t k = i + sized.first; k < words.size() && k < i + sized.first + sized.count; ++k)
            words[k] &= 63;
    }
    // An exact-size copy: the sanitizer sees any read past the stream's end.
    auto exact = std::make_unique<uint32_t[]>(words.size());
    std::memcpy(exact.get(), words.data(), words.size() * 4);
    w.batch->flushCommands(exact.get(), int32_t(words.size()), words.size());
    endInput(w, words.size());
    return 0;
}
