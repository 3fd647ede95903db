#pragma once
// The particle emitter of script type 10: 36 numbered configuration values (command 901 and 904
// pairs) decide where particles are born, how they move under gravity and radial and tangential
// acceleration, and how their size, rotation and alpha change over their life. Birth values are
// a base plus a random share of a variance, from the process's unseeded rand().

#include <array>

#include "runtime/displaylist/ParticleSystemNode.h"

namespace velmo {

struct EmitterParticle : Particle {
    void reset() override;

    float startX = 0;
    float startY = 0;
    float velocityX = 0;  // units per second
    float velocityY = 0;
    float radialAcceleration = 0;  // units per second squared
    float tangentialAcceleration = 0;
    float rotationDelta = 0;  // per millisecond of life
    float scaleDelta = 0;
    float alphaDelta = 0;
};

class ParticleEmitterNode final : public ParticleSystemNode {
public:
    static constexpr int32_t kConfigKeys = 36;
    // maxParticles above this is held at it (WARNING).
    static constexpr int32_t kMostParticles = 100000;

    ParticleEmitterNode() = default;
    // Pairs of key and value; keys outside 0-35 and an unpaired last value are ignored. The
    // derived settings are worked out from the whole table at every call.
    void setConfig(int32_t count, const float* values) override;

    std::array<float, kConfigKeys> config{};

protected:
    void advanceParticle(Particle& particle, float elapsed) override;
    void initParticle(Particle& particle) override;
    Particle* createParticle() override { return new EmitterParticle(); }
};

}  // namespace velmo
