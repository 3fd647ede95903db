#pragma once
// A particle emitter (kind 4): the picture its particles draw, the emission state and the live
// and retired particle records, and the frame step that emits, moves and retires them. How a
// particle is born and moves belongs to the concrete emitter (ParticleEmitterNode). While it
// runs, the node's record in the frame callback list (FrameCallbacks) steps it every frame; a
// timed emission that has ended and whose last particle has retired unregisters itself and calls
// "oncomplete" on its script handle.

#include <vector>

#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/DisplayObject.h"
#include "runtime/displaylist/TextureRegion.h"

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
    // Deletes every particle record and leaves the frame callback list.
    ~ParticleSystemNode() override;

    // Union of the live particles' quads (one unit of margin), or the fixed bounds when set; the
    // last union is reported once more after the last particle retires.
    void getContentBounds(Rect& rect) override;

    // Numbered key/value pairs: `count` floats (command 901; 904 configures, then starts).
    virtual void setConfig(int32_t count, const float* values) = 0;
    // Registers the frame step, unless running already or the emission interval is not positive.
    virtual void start();
    // Ends the emission (emissionTime 0), deletes the particles when asked, unregisters. Calls
    // no "oncomplete".
    virtual void stop(bool clear);
    // One frame step of `elapsed` milliseconds.
    void advanceTime(float elapsed);

    void addOneParticle();
    void removeParticle(int32_t index);
    void clearParticles();
    void dispatchComplete();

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

    // Moves a particle by `elapsed` milliseconds (the base drifts it upward).
    virtual void advanceParticle(Particle& particle, float elapsed);
    // Gives a new or reset particle its birth values.
    virtual void initParticle(Particle& particle);
    virtual Particle* createParticle();
};

}  // namespace velmo
