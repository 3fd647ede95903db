// Any word stream handed to the glbatch executor must run without a crash, a read outside its
// buffer or undefined behaviour: what a page script can send through nativeFlushCmd. One live
// GLBatch for the process, with a WebGL and a 2D context on headless GL, a few batch objects and
// two images; each input is one flush, its bytes read as words, after a select of one of the two
// contexts. Sizes the stream may ask storage for (canvas sides, renderbuffers, texture copies)
// are masked small: a side of 16,384 asks the driver for a gigabyte, which says nothing about
// the executor.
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

bool sizesStorage(uint32_t opcode) {
    return opcode == 18 || opcode == 48 || opcode == 3041 || opcode == 3042 || opcode == 4004 ||
           opcode == 4005;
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
        if (!sizesStorage(words[i]))
            continue;
        for (size_t k = i + 1; k < words.size() && k < i + 9; ++k)
            words[k] &= 63;
    }
    // An exact-size copy: the sanitizer sees any read past the stream's end.
    auto exact = std::make_unique<uint32_t[]>(words.size());
    std::memcpy(exact.get(), words.data(), words.size() * 4);
    w.batch->flushCommands(exact.get(), int32_t(words.size()), words.size());
    w.gl->getError();
    return 0;
}
