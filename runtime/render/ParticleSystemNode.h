#pragma once
// A particle emitter's data (kind 4): the picture its particles draw, the emission state and the
// live and retired particle records. The simulation (configuration, start, stop, the frame step)
// belongs to the concrete emitter; the command buffer reaches it through the three operations
// below.

#include <vector>

#include "runtime/render/BitmapData.h"
#include "runtime/render/DisplayObject.h"
#include "runtime/render/TextureRegion.h"

namespace velmo {

struct Particle {
    Particle() = default;
    virtual ~Particle() = default;
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    // Back to the values of a new particle; the matrix is left as it is.
    virtual void reset();

    float x = 0;
    float y = 0;
    float scale = 1;
    float rotation = 0;  // degrees
    float alpha = 1;
    float currentTime = 0;  // milliseconds
    float totalTime = 1000;
    float blendMode = 0;
    Matrix2D matrix;  // written by the renderer
};

class ParticleSystemNode : public DisplayObject {
public:
    // Frees every particle record.
    ~ParticleSystemNode() override;

    // Numbered key/value pairs: `count` floats (command 901; 904 configures, then starts).
    virtual void setConfig(int32_t count, const float* values) = 0;
    virtual void start() = 0;
    virtual void stop(bool clear) = 0;

    TextureRegion region;
    int32_t maxParticles = 200;
    int32_t numParticles = 0;
    float emitAccumulator = 0;
    float emitInterval = 0;
    float emitterX = 0;
    float emitterY = 0;
    float emissionTime = -1;
    uint8_t timed = 0;
    uint8_t running = 0;
    Rect emitterBounds;
    Rect lastBounds;
    CountedRef<BitmapDataRef> bitmapData;
    std::vector<Particle*> pool;       // owned, retired
    std::vector<Particle*> particles;  // owned, live, oldest first

protected:
    ParticleSystemNode() : DisplayObject(NodeKindParticle) {}
};

}  // namespace velmo
