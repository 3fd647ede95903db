#include "platform/text/TextServices.h"

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

std::unique_ptr<FontRegistry>& installedRegistry() {
    static std::unique_ptr<FontRegistry> registry;
    return registry;
}

}  // namespace

FontRegistry& TextServices::fonts() {
    std::unique_ptr<FontRegistry>& registry = installedRegistry();
    if (!registry)
        registry = std::make_unique<FontRegistry>(std::make_unique<UnavailableFontSource>());
    return *registry;
}

void TextServices::install(std::unique_ptr<FontSource> source) {
    if (!source)
        source = std::make_unique<UnavailableFontSource>();
    installedRegistry() = std::make_unique<FontRegistry>(std::move(source));
}

std::shared_ptr<FontFace> UnavailableFontSource::loadFile(const std::string& path) {
    systemLog("TextServices: no font source is installed; cannot load the font file %s", path.c_str());
    return nullptr;
}

std::shared_ptr<FontFace> UnavailableFontSource::match(std::string_view families, bool) {
    systemLog("TextServices: no font source is installed; no font for \"%.*s\", text is not drawn",
              int(families.size()), families.data());
    return nullptr;
}

}  // namespace velmo::platform
