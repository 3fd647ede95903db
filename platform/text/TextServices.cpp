#include "platform/text/TextServices.h"

#include "platform/foundation/InstalledService.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

uint64_t installs = 0;

std::unique_ptr<FontRegistry> makeUnavailableRegistry() {
    // Made after an install of nothing or after the process reset dropped the installed one.
    ++installs;
    return std::make_unique<FontRegistry>(std::make_unique<UnavailableFontSource>());
}

using InstalledRegistry = InstalledService<FontRegistry, &makeUnavailableRegistry>;

}  // namespace

FontRegistry& TextServices::fonts() {
    return InstalledRegistry::get();
}

void TextServices::install(std::unique_ptr<FontSource> source) {
    ++installs;
    InstalledRegistry::install(source ? std::make_unique<FontRegistry>(std::move(source)) : nullptr);
}

uint64_t TextServices::generation() {
    fonts();  // a registry made since the last look counts
    return installs;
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
