/*
 * Records each call a vector context makes on its back end into a Log that the test holds through
 * a shared_ptr, so the record outlives the back end and even its destruction can be seen. Each
 * drawing call appends a Draw tagged by kind with its paint, composite and per-path vertex counts.
 * Fill also keeps bounds and copies of the fill vertices. Textures get ids counted from 1 and keep
 * their pixels in the log's map until deleted, while updates and size queries report failure.
 * create returns whatever the constructor was given, so a test can make context creation fail.
 */
#pragma once
// A vector back end that records what the context hands it, for tests without GL. Textures are
// kept as their pixels; geometry is summarised (paths and vertex counts, bounds).

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/vector/VectorBackend.h"

namespace velmo::test {

class RecordingBackend : public VectorBackend {
public:
    struct Draw {
        std::string kind;  // "fill", "stroke", "clip", "popClip", "text", "image"
        VectorPaint paint = {};
        CompositeState composite = {};
        float fringe = 0;
        float strokeWidth = 0;
        // Only fill copies bounds, four floats from the context; every other kind leaves zeros
        // here.
        float bounds[4] = {0, 0, 0, 0};
        std::vector<int> pathPoints;  // per path: fill, stroke or clip vertex count
        // Filled only by fill: one vector per path, copied from that path's fill array, so it
        // holds the vertices as they were at the call.
        std::vector<std::vector<VectorVertex>> fillVertices;
    };
    struct Texture {
        int type, width, height, flags;
        std::vector<uint8_t> pixels;
    };

    // Shared with the test, which keeps a pointer after handing the back end to a context.
    struct Log {
        std::vector<Draw> draws;
        std::map<int, Texture> textures;
        std::vector<int> deletedTextures;
        int flushes = 0;
        int cancels = 0;
        // Width, height and ratio from the most recent viewport call.
        float viewport[3] = {0, 0, 0};
        // Set by the destructor, so a test can see the back end was destroyed while it still holds
        // this log.
        bool destroyed = false;
        // Counts popClip draws over the whole log, which is how tests tell how many clips a
        // restore undid.
        int popClips() const {
            int n = 0;
            for (const Draw& d : draws)
                n += d.kind == "popClip";
            return n;
        }
        // Searches from the newest draw backwards and returns null when no draw of that kind was
        // recorded; the pointer is into draws and may dangle once more draws are pushed.
        const Draw* last(const std::string& kind) const {
            for (auto it = draws.rbegin(); it != draws.rend(); ++it)
                if (it->kind == kind)
                    return &*it;
            return nullptr;
        }
    };

    explicit RecordingBackend(std::shared_ptr<Log> log, bool createSucceeds = true)
        : log(std::move(log)), createSucceeds(createSucceeds) {}
    ~RecordingBackend() override { log->destroyed = true; }

    bool create() override { return createSucceeds; }
    // Ids count up from 1 for each back end and are never 0. Pixels are copied as width × height
    // bytes, times 4 for type 2 and 1 for any other type. A null pointer leaves the copy empty.
    int createTexture(int type, int width, int height, int flags, const uint8_t* pixels) override {
        int id = ++lastId;
        Texture t{type, width, height, flags, {}};
        if (pixels)
            t.pixels.assign(pixels, pixels + size_t(width) * size_t(height) * (type == 2 ? 4 : 1));
        log->textures[id] = t;
        return id;
    }
    // Logs every request, even for ids it never made, and returns whether the id was present.
    bool deleteTexture(int id) override {
        log->deletedTextures.push_back(id);
        return log->textures.erase(id) > 0;
    }
    bool updateTexture(int, int, int, int, int, const uint8_t*) override { return false; }
    bool getTextureSize(int, int&, int&) override { return false; }
    void viewport(float width, float height, float ratio) override {
        log->viewport[0] = width;
        log->viewport[1] = height;
        log->viewport[2] = ratio;
    }
    void cancel() override { log->cancels++; }
    void flush(int) override { log->flushes++; }
    void fill(const VectorPaint& paint, const CompositeState& composite, const VectorScissor&,
              float fringe, const float* bounds, const VectorPath* paths, int count) override {
        Draw d;
        d.kind = "fill";
        d.paint = paint;
        d.composite = composite;
        d.fringe = fringe;
        memcpy(d.bounds, bounds, sizeof(d.bounds));
        for (int i = 0; i < count; ++i) {
            d.pathPoints.push_back(paths[i].fillCount);
            d.fillVertices.emplace_back(paths[i].fill, paths[i].fill + paths[i].fillCount);
        }
        log->draws.push_back(d);
    }
    void stroke(const VectorPaint& paint, const CompositeState& composite, const VectorScissor&,
                float fringe, float strokeWidth, const VectorPath* paths, int count) override {
        Draw d;
        d.kind = "stroke";
        d.paint = paint;
        d.composite = composite;
        d.fringe = fringe;
        d.strokeWidth = strokeWidth;
        for (int i = 0; i < count; ++i)
            d.pathPoints.push_back(paths[i].strokeCount);
        log->draws.push_back(d);
    }
    void clip(const CompositeState& composite, const VectorPath* paths, int count) override {
        Draw d;
        d.kind = "clip";
        d.composite = composite;
        for (int i = 0; i < count; ++i)
            d.pathPoints.push_back(paths[i].clipCount);
        log->draws.push_back(d);
    }
    void popClip() override { log->draws.push_back(named("popClip")); }
    void textCommand(std::unique_ptr<TextDrawCommand>, const CompositeState& composite,
                     const VectorPaint& paint, const VectorScissor&) override {
        Draw d;
        d.kind = "text";
        d.paint = paint;
        d.composite = composite;
        log->draws.push_back(d);
    }
    void imageCommand(std::unique_ptr<ImageDrawCommand>, const CompositeState& composite,
                      const VectorPaint& paint, const VectorScissor&) override {
        Draw d;
        d.kind = "image";
        d.paint = paint;
        d.composite = composite;
        log->draws.push_back(d);
    }
    void triangles(const VectorPaint&, const CompositeState&, const VectorScissor&,
                   const VectorVertex*, int) override {
        log->draws.push_back(named("triangles"));
    }

private:
    // A Draw with only its kind set, for calls whose arguments are not recorded.
    static Draw named(const char* kind) {
        Draw d;
        d.kind = kind;
        return d;
    }

    std::shared_ptr<Log> log;
    bool createSucceeds;
    int lastId = 0;
};

}  // namespace velmo::test
