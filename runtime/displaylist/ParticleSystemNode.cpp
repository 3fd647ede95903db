/*
 * Runs the frame step shared by all particle emitters and reports bounds for their particles.
 * start() puts the node on the frame callback list, and each frame advanceTime() does three things
 * in order: it births the particles that are due, moves the live ones, and retires those whose
 * time is up. A retired record is reset and kept in the pool, and addOneParticle() reuses the
 * newest pooled record before it allocates a new one. Concrete emitters supply initParticle,
 * advanceParticle and createParticle. getContentBounds() gives the union of each particle's bitmap
 * quad as placed by its position, scale and rotation.
 */
#include "runtime/displaylist/ParticleSystemNode.h"

#include <algorithm>
#include <cmath>

#include "runtime/displaylist/DisplayListHandle.h"
#include "runtime/displaylist/FrameCallbacks.h"

namespace velmo {

namespace {

constexpr double kEpsilon = 1e-7;

// The callback takes the plain DisplayObject pointer, so it casts back to the emitter that start()
// registered.
void stepEmitter(DisplayObject* node, float elapsed) { static_cast<ParticleSystemNode*>(node)->advanceTime(elapsed); }

}  // namespace

void Particle::reset() {
    x = 0;
    y = 0;
    scale = 1;
    rotation = 0;
    alpha = 1;
    currentTime = 0;
    totalTime = 1000;
}

ParticleSystemNode::~ParticleSystemNode() {
    clearParticles();
    FrameCallbacks::remove(this);
}

void ParticleSystemNode::start() {
    // Without a positive interval no particle could ever be born, so the node never registers.
    if (running || !(emitInterval > 0))
        return;
    running = 1;
    FrameCallbacks::add(this, &stepEmitter);
}

void ParticleSystemNode::stop(bool clear) {
    // stop() only leaves the list and clears the running flag, so advanceTime() ignores any call
    // that comes after it.
    emissionTime = 0;
    if (clear)
        clearParticles();
    FrameCallbacks::remove(this);
    running = 0;
}

void ParticleSystemNode::advanceTime(float elapsed) {
    if (!running)
        return;
    // Births happen while emission is untimed, or while a timed emission still has time left.
    if (!timed || emissionTime > 0) {
        if (emitInterval > 0) {
            emitAccumulator += elapsed;
            // The births due at once, counted rather than looped one interval at a time: an
            // interval that is tiny beside the frame would otherwise spin here for ever (the
            // accumulator stops moving once the interval is below its precision).
            if (emitAccumulator > 0) {
                // For example, an accumulator of 35 with an interval of 10 gives 4 births due and
                // leaves -5, so the next birth waits another 5 ms. Births are capped by the free
                // room, but the full due count is still subtracted, so births the cap refused are
                // dropped and not carried over.
                double due = std::ceil(double(emitAccumulator) / double(emitInterval));
                double room = double(std::max(maxParticles - numParticles, 0));
                int64_t births = int64_t(std::min(due, room));
                for (int64_t i = 0; i < births; ++i)
                    addOneParticle();
                emitAccumulator = float(double(emitAccumulator) - due * double(emitInterval));
                // What is left is 0 or below, unless the subtraction lost it all to rounding.
                if (emitAccumulator > 0)
                    emitAccumulator = 0;
            }
        }
        if (emissionTime > 0) {
            emissionTime -= elapsed;
            if (emissionTime < 0)
                emissionTime = 0;
        }
    }
    // i advances only when the particle stays, because removeParticle erases the slot and the next
    // particle moves into index i.
    int32_t i = 0;
    while (i < numParticles) {
        Particle* particle = particles[size_t(i)];
        if (particle->currentTime < particle->totalTime) {
            advanceParticle(*particle, elapsed);
            particle->currentTime += elapsed;
            ++i;
        } else {
            removeParticle(i);
        }
    }
    // An untimed emission still has emissionTime -1, so it never completes here, even after its
    // last particle has gone.
    if (numParticles == 0 && std::fabs(double(emissionTime)) <= kEpsilon) {
        FrameCallbacks::remove(this);
        running = 0;
        // Last: the script's "oncomplete" may release this emitter (or start it again), so
        // nothing of it is touched after the call.
        dispatchComplete();
    }
}

void ParticleSystemNode::addOneParticle() {
    Particle* particle;
    // The newest pooled record is reused; reset() runs again before initParticle, so no field from
    // its earlier life is left.
    if (!pool.empty()) {
        particle = pool.back();
        particle->reset();
        initParticle(*particle);
        pool.pop_back();
    } else {
        particle = createParticle();
        initParticle(*particle);
    }
    // New particles go to the back, which keeps particles oldest first.
    particles.push_back(particle);
    ++numParticles;
}

// An index outside the live range is ignored.
void ParticleSystemNode::removeParticle(int32_t index) {
    if (index < 0 || index >= numParticles)
        return;
    Particle* particle = particles[size_t(index)];
    particle->reset();
    pool.push_back(particle);
    // Erasing shifts every later particle down by one, which keeps their birth order.
    particles.erase(particles.begin() + index);
    --numParticles;
}

void ParticleSystemNode::clearParticles() {
    // Live and pooled records are both owned here, so both lists are deleted and no record is left
    // in the pool.
    for (Particle* particle : particles)
        delete particle;
    for (Particle* particle : pool)
        delete particle;
    particles.clear();
    pool.clear();
    maskRect = Rect{};
    numParticles = 0;
}

void ParticleSystemNode::dispatchComplete() {
    // With no script handle the completion is silent.
    if (handle)
        handle->callScriptMethod("oncomplete");
}

void ParticleSystemNode::advanceParticle(Particle& particle, float elapsed) {
    // This is the base drift: 1 unit upward for every 6 ms.
    particle.y -= elapsed / 6;
    particle.currentTime += elapsed;
}

void ParticleSystemNode::initParticle(Particle& particle) {
    particle.x = emitterX;
    particle.y = emitterY;
    particle.currentTime = 0;
    particle.totalTime = 1000;
}

Particle* ParticleSystemNode::createParticle() { return new Particle(); }

void ParticleSystemNode::getContentBounds(Rect& rect) {
    // Fixed bounds with positive size take precedence over any union of particles.
    if (emitterBounds.width > 0 && emitterBounds.height > 0) {
        rect = emitterBounds;
        return;
    }
    if (numParticles >= 1 && liveBitmapData(bitmapData)) {
        const int32_t W = saturatingInt(std::ceil(region.bitmapWidth));
        const int32_t H = saturatingInt(std::ceil(region.bitmapHeight));
        // The integer division rounds the centre down; a 5-wide bitmap pivots at x 2.
        const float cx = float(W / 2), cy = float(H / 2);
        float left = 0, top = 0, right = 0, bottom = 0;
        bool first = true;
        for (Particle* p : particles) {
            float k = p->scale, s = 0, co = 1;
            if (!isWholeTurn(p->rotation)) {
                s = std::sin(p->rotation * kRadiansPerDegree);
                co = std::cos(p->rotation * kRadiansPerDegree);
            }
            // Scale and rotation form the linear part and the particle position is the
            // translation. The next two lines shift the translation so that the bitmap point (cx,
            // cy), and not its corner, lands on the particle.
            Matrix2D m{co * k, s * k, -s * k, co * k, p->x, p->y};
            m.tx -= m.a * cx + m.c * cy;
            m.ty -= m.b * cx + m.d * cy;
            float l = 0, t = 0, r = 0, b = 0;
            // A bitmap with zero width or height adds a zero box at the origin to the union.
            if (W != 0 && H != 0) {
                // With no scale and no rotation the quad is just translated, so its corners are
                // skipped.
                if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) {
                    l = m.tx;
                    t = m.ty;
                    r = m.tx + float(W);
                    b = m.ty + float(H);
                } else {
                    const float xs[4] = {0, float(W), float(W), 0}, ys[4] = {0, 0, float(H), float(H)};
                    for (int c = 0; c < 4; ++c) {
                        Point2D q = matrixApply(m, xs[c], ys[c]);
                        l = c == 0 ? q.x : std::min(l, q.x);
                        t = c == 0 ? q.y : std::min(t, q.y);
                        r = c == 0 ? q.x : std::max(r, q.x);
                        b = c == 0 ? q.y : std::max(b, q.y);
                    }
                }
                l -= 1;
                t -= 1;
                r += 1;
                b += 1;
            }
            if (first) {
                left = l, top = t, right = r, bottom = b;
                first = false;
            } else {
                left = std::min(left, l), top = std::min(top, t);
                right = std::max(right, r), bottom = std::max(bottom, b);
            }
        }
        rect = {left, top, right - left, bottom - top};
        lastBounds = rect;
        return;
    }
    // When no particle is left, the last union is returned once and then forgotten, so the next
    // call reports an empty rect.
    if (lastBounds.width > 0 && lastBounds.height > 0) {
        rect = lastBounds;
        lastBounds = Rect{};
        return;
    }
    rect = Rect{};
}

}  // namespace velmo
