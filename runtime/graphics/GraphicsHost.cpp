/*
 * The newest constructed host becomes current until it is destroyed.
 */
#include "runtime/graphics/GraphicsHost.h"

namespace velmo {

namespace {

GraphicsHost* gCurrentHost = nullptr;

}  // namespace

GraphicsHost* GraphicsHost::current() {
    return gCurrentHost;
}

GraphicsHost::GraphicsHost() {
    gCurrentHost = this;
}

GraphicsHost::~GraphicsHost() {
    // Destroying an older host leaves a newer one current.
    if (gCurrentHost == this)
        gCurrentHost = nullptr;
}

}  // namespace velmo
