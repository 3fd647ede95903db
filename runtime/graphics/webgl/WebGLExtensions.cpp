/*
 * Splits the driver's space-separated GL_EXTENSIONS string into a set of GL names, then walks the
 * extension table once, keeping each WebGL name whose GL name was found both in a set for lookups
 * and in a list in table order; lookupId strips at most one vendor prefix, checks that set, then
 * scans the table for the number.
 */
#include "runtime/graphics/webgl/WebGLExtensions.h"

#include <cstring>
#include <string_view>

namespace velmo {

ExtensionSupport::ExtensionSupport(const char* glExtensions) {
    glSet.max_load_factor(1.0f);
    available.max_load_factor(1.0f);
    if (glExtensions) {
        std::string_view rest(glExtensions);
        // Two spaces in a row give an empty name, which matches no table row.
        for (size_t space; (space = rest.find(' ')) != std::string_view::npos;) {
            glSet.emplace(rest.substr(0, space));
            rest.remove_prefix(space + 1);
        }
        glSet.emplace(rest);
    }
    for (const WebGLExtensionRow& row : kWebGLExtensionTable) {
        if (glSet.count(row.glName)) {
            available.emplace(row.webglName);
            supported.emplace_back(row.webglName);
        }
    }
}

uint32_t ExtensionSupport::lookupId(const std::string& name) const {
    std::string_view wanted(name);
    for (std::string_view prefix : {"MOZ_", "OP_", "WEBKIT_"}) {
        if (wanted.substr(0, prefix.size()) == prefix) {
            wanted.remove_prefix(prefix.size());
            break;
        }
    }
    // An unsupported name is answered here, before the table is searched.
    if (!available.count(std::string(wanted)))
        return kExtNotImplemented;
    for (const WebGLExtensionRow& row : kWebGLExtensionTable) {
        if (wanted == row.webglName)
            return row.id;
    }
    return kExtNotImplemented;
}

}  // namespace velmo
