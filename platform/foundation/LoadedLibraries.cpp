/*
 * Opens shared libraries in order with dlopen and looks up functions by name across every handle
 * opened, logging each failure under the label given to open.
 */
#include "platform/foundation/LoadedLibraries.h"

#include <dlfcn.h>

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

bool LoadedLibraries::open(const char* label, std::initializer_list<const char*> sonames) {
    what = label;
    for (const char* soname : sonames) {
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            systemLog("%s: %s cannot be loaded (%s)", what, soname, reason ? reason : "unknown");
            // Returns at the first failure; handles opened before it stay in `handles`.
            return false;
        }
        handles.push_back(handle);
    }
    return true;
}

void* LoadedLibraries::function(const char* name) const {
    // The first handle in opening order that defines the name wins.
    for (void* handle : handles) {
        if (void* symbol = dlsym(handle, name))
            return symbol;
    }
    systemLog("%s: the function %s is missing", what, name);
    return nullptr;
}

}  // namespace velmo::platform
