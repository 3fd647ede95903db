/*
 * The newest constructed owner becomes the current one; destroying it clears current, while
 * destroying any older owner leaves the pointer as it is.
 */
#include "runtime/script/ScriptEngineOwner.h"

namespace velmo {

namespace {
ScriptEngineOwner* gCurrentOwner = nullptr;
}  // namespace

ScriptEngineOwner* ScriptEngineOwner::current() {
    return gCurrentOwner;
}

ScriptEngineOwner::ScriptEngineOwner() {
    gCurrentOwner = this;
}

ScriptEngineOwner::~ScriptEngineOwner() {
    if (gCurrentOwner == this)
        gCurrentOwner = nullptr;
}

}  // namespace velmo
