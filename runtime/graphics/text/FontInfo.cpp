/*
 * Keeps one process-wide font resource resolver, cleared by a process reset, and uses it in
 * setTypeface to turn a game resource name into a local font path.
 */
#include "runtime/graphics/text/FontInfo.h"

#include "platform/foundation/ProcessReset.h"
#include "runtime/core/FileUtils.h"

namespace velmo {

namespace {

FontResourceResolver& resolverSlot() {
    static FontResourceResolver resolver;
    static const bool registered = platform::ProcessReset::add([] { resolver = nullptr; });
    (void)registered;
    return resolver;
}

}  // namespace

void setFontResourceResolver(FontResourceResolver resolver) {
    resolverSlot() = std::move(resolver);
}

void FontInfo::setTypeface(const std::string& name) {
    if (name == requested)
        return;
    requested = name;
    const FontResourceResolver& resolve = resolverSlot();
    std::string path = resolve ? resolve(name) : std::string();
    // A resolved path that does not exist on disk is ignored, and the name itself becomes the
    // typeface.
    typeface = !path.empty() && FileUtils::shared().exists(path) ? path : name;
}

}  // namespace velmo
