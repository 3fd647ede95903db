/*
 * Configures and animates the particles of an emitter node, with the config array as the state all
 * three methods share. setConfig stores key–value pairs into that array, rederives the emitter's
 * fields from it and may pre-emit particles. initParticle draws each new particle's life,
 * position, velocity, size, rotation and alpha from a base plus a random variance. advanceParticle
 * moves a particle each frame under gravity and its radial and tangential accelerations. It also
 * steps the particle's scale, rotation and alpha by the deltas fixed at birth.
 */
#include "runtime/displaylist/ParticleEmitterNode.h"

#include <cmath>
#include <cstdlib>

#include "runtime/core/Logger.h"

namespace velmo {

namespace {

constexpr float kPi = 3.1415927f;

// These are indexes into config and the key numbers setConfig accepts; each variance key directly
// follows its base.
enum ConfigKey : int {
    KeyEmitterX = 0,
    KeyEmitterY = 1,
    KeyEmissionTime = 2,
    KeyMaxParticles = 3,
    KeyEmitterXVariance = 4,
    KeyEmitterYVariance = 5,
    KeyGravityX = 6,
    KeyGravityY = 7,
    KeySpeed = 8,
    KeySpeedVariance = 9,
    KeyLifespan = 10,
    KeyLifespanVariance = 11,
    KeyEmitAngle = 12,
    KeyEmitAngleVariance = 13,
    KeyStartSize = 14,
    KeyStartSizeVariance = 15,
    KeyEndSize = 16,
    KeyEndSizeVariance = 17,
    KeyStartRotation = 18,
    KeyStartRotationVariance = 19,
    KeyEndRotation = 20,
    KeyEndRotationVariance = 21,
    KeyRadial = 22,
    KeyRadialVariance = 23,
    KeyTangential = 24,
    KeyTangentialVariance = 25,
    KeyStartAlpha = 26,
    KeyStartAlphaVariance = 27,
    KeyEndAlpha = 28,
    KeyEndAlphaVariance = 29,
    KeyBlendMode = 30,
    KeyBoundsX = 31,
    KeyBoundsY = 32,
    KeyBoundsWidth = 33,
    KeyBoundsHeight = 34,
    KeyPreEmitCount = 35,
};

// base + variance × r, r uniform in [-1, 1] from one rand() draw; summed in double.
float randomised(float base, float variance) {
    // Example: base 10 with variance 2 gives a value between 8 and 12 while r stays in [-1, 1].
    double r = 2.0 * double(std::rand()) / 2147483647.0 - 1.0;
    return float(double(base) + double(variance) * r);
}

}  // namespace

// Clears the emitter's own fields after the base ones, so a reused particle starts with no motion
// and no change.
void EmitterParticle::reset() {
    Particle::reset();
    startX = startY = 0;
    velocityX = velocityY = 0;
    radialAcceleration = tangentialAcceleration = 0;
    rotationDelta = scaleDelta = alphaDelta = 0;
}

void ParticleEmitterNode::setConfig(int32_t count, const float* values) {
    // Values come in key, value pairs; an unpaired trailing value is ignored, and keys that are
    // not sent keep their earlier values.
    for (int32_t i = 0; i + 1 < count; i += 2) {
        // Keys are truncated first: -0.5 is key 0.
        const float keyValue = values[i];
        // The open range test also drops NaN keys and keys of kConfigKeys or more.
        if (!(keyValue > -1.0f && keyValue < float(kConfigKeys)))
            continue;
        const int key = int(keyValue);
        const float value = values[i + 1];
        config[size_t(key)] = value;
        if (key == KeyEmissionTime) {
            emissionTime = value;
            // An emission time of -1 (within 1e-7) sets timed to 0; any other value sets it to 1.
            timed = std::fabs(double(value + 1.0f)) > 1e-7 ? 1 : 0;
        } else if (key == KeyBlendMode) {
            // The blend mode is kept truncated, and a non-finite value is stored as 0.
            config[KeyBlendMode] = std::isfinite(value) ? truncatedToInt(value) : 0;
        }
    }
    // The derived fields are recomputed from the whole config on every call, not just from the
    // keys sent.
    emitterX = config[KeyEmitterX];
    emitterY = config[KeyEmitterY];
    // Example: a lifespan of 2 with 100 particles gives an interval of 0.02.
    emitInterval = config[KeyLifespan] / config[KeyMaxParticles];
    maxParticles = std::isfinite(config[KeyMaxParticles]) ? saturatingInt(config[KeyMaxParticles]) : 0;
    if (maxParticles > kMostParticles) {
        // Every particle is kept in memory and drawn each frame: a script's 1e9 would take the
        // process's memory in one step.
        VELMO_LOGW("particle emitter %u: maxParticles %.0f held at %d", id, double(config[KeyMaxParticles]),
                   kMostParticles);
        maxParticles = kMostParticles;
    }
    // Bounds apply only when both width and height are positive; otherwise the earlier bounds and
    // mask stay.
    if (config[KeyBoundsWidth] > 0 && config[KeyBoundsHeight] > 0) {
        emitterBounds = {config[KeyBoundsX], config[KeyBoundsY], config[KeyBoundsWidth], config[KeyBoundsHeight]};
        maskRect = emitterBounds;
    }
    // Particles already alive count towards the pre-emit target, and pre-emission stops at
    // maxParticles.
    if (config[KeyPreEmitCount] > 0) {
        const int32_t k = saturatingInt(config[KeyPreEmitCount]);
        while (numParticles < k && numParticles < maxParticles)
            addOneParticle();
    }
}

void ParticleEmitterNode::initParticle(Particle& base) {
    auto& p = static_cast<EmitterParticle&>(base);
    const auto& c = config;
    // A non-positive life gives totalTime 0 and returns at once, leaving every other field as it
    // was.
    const float life = randomised(c[KeyLifespan], c[KeyLifespanVariance]);
    p.currentTime = 0;
    p.totalTime = life > 0 ? life : 0;
    if (life <= 0)
        return;
    p.x = randomised(emitterX, c[KeyEmitterXVariance]);
    p.y = randomised(emitterY, c[KeyEmitterYVariance]);
    // The start point is the emitter position, not the spread one; advanceParticle measures the
    // radial direction from it.
    p.startX = emitterX;
    p.startY = emitterY;
    const float angle = randomised(c[KeyEmitAngle], c[KeyEmitAngleVariance]);
    const float speed = randomised(c[KeySpeed], c[KeySpeedVariance]);
    // Angles are in degrees: an angle of 90 with speed 50 gives a velocity of about (0, 50).
    p.velocityX = std::cos(angle * kPi / 180.0f) * speed;
    p.velocityY = std::sin(angle * kPi / 180.0f) * speed;
    p.radialAcceleration = randomised(c[KeyRadial], c[KeyRadialVariance]);
    p.tangentialAcceleration = randomised(c[KeyTangential], c[KeyTangentialVariance]);
    float s0 = randomised(c[KeyStartSize], c[KeyStartSizeVariance]);
    float s1 = randomised(c[KeyEndSize], c[KeyEndSizeVariance]);
    // Sizes are floored at 0.1, then divided by the texture width to become scales; a size of 32
    // on a 64-pixel-wide texture gives scale 0.5.
    if (s0 < 0.1f)
        s0 = 0.1f;
    if (s1 < 0.1f)
        s1 = 0.1f;
    const float w = region.textureWidth;
    p.scale = s0 / w;
    // Each delta spreads the change from the start value to the end value over the drawn life.
    p.scaleDelta = ((s1 - s0) / life) / w;
    const float r0 = randomised(c[KeyStartRotation], c[KeyStartRotationVariance]);
    const float r1 = randomised(c[KeyEndRotation], c[KeyEndRotationVariance]);
    p.rotation = r0;
    p.rotationDelta = (r1 - r0) / life;
    const float a0 = randomised(c[KeyStartAlpha], c[KeyStartAlphaVariance]);
    const float a1 = randomised(c[KeyEndAlpha], c[KeyEndAlphaVariance]);
    p.alpha = a0;
    p.alphaDelta = (a1 - a0) / life;
    p.blendMode = c[KeyBlendMode];
    // The node takes the blend mode of whichever particle was initialised last.
    blendMode = saturatingInt(c[KeyBlendMode]);
}

void ParticleEmitterNode::advanceParticle(Particle& base, float elapsed) {
    auto& p = static_cast<EmitterParticle&>(base);
    // Time and motion use elapsed divided by 1000, while the scale, rotation and alpha deltas are
    // multiplied back by 1000.
    float step = elapsed / 1000.0f;
    p.currentTime += step;
    if (!(p.totalTime - p.currentTime > step))
        step = p.totalTime - p.currentTime;
    const float dx = p.x - p.startX, dy = p.y - p.startY;
    float d = std::sqrt(dx * dx + dy * dy);
    // Flooring the distance at 0.01 avoids dividing by zero for a particle still at its start
    // point.
    if (d < 0.01f)
        d = 0.01f;
    const float ux = dx / d, uy = dy / d;
    // Radial acceleration acts along the direction away from the start point, and tangential along
    // its perpendicular (-uy, ux); both are added to gravity.
    const float ax = config[KeyGravityX] + p.radialAcceleration * ux - p.tangentialAcceleration * uy;
    const float ay = config[KeyGravityY] + p.radialAcceleration * uy + p.tangentialAcceleration * ux;
    // Velocity is updated before position, so this frame's acceleration already moves the
    // particle.
    p.velocityX += step * ax;
    p.velocityY += step * ay;
    p.x += step * p.velocityX;
    p.y += step * p.velocityY;
    const float scaled = p.scale + p.scaleDelta * step * 1000.0f;
    // Scale is floored at 0, while rotation and alpha are left unclamped.
    p.scale = scaled > 0 ? scaled : 0;
    p.rotation += p.rotationDelta * step * 1000.0f;
    p.alpha += p.alphaDelta * step * 1000.0f;
}

}  // namespace velmo
