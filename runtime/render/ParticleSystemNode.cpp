/*
 * Restores a particle record's starting values, and frees every record in both the live and
 * retired lists when an emitter is destroyed.
 */
#include "runtime/render/ParticleSystemNode.h"

namespace velmo {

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
    for (Particle* particle : particles)
        delete particle;
    for (Particle* particle : pool)
        delete particle;
}

}  // namespace velmo
