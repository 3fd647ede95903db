/*
 * Connects the native context's font calls to the process-wide font cache, and at start-up
 * installs the font source and the resolver that finds a typeface among a game's files.
 * gameLoadFont turns a script path into a local file, registers it and reports both as JSON;
 * getTextHeight parses the font string into a FontInfo and asks the cache. fontSourceSetup builds
 * the same setup for the background preparation and for the installed source, so both read the
 * same configuration files.
 */
#include "runtime/graphics/text/system/FontsSystem.h"

#include <rapidjson/document.h>
#include <unistd.h>

#include "platform/foundation/BackgroundPreparation.h"
#include "platform/foundation/Bundle.h"
#include "platform/text/FreeTypeFontSource.h"
#include "platform/text/TextServices.h"
#include "runtime/context/Seams.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/text/FontCache.h"

namespace velmo {

std::string FontsSystem::gameLoadFont(const std::string& path) {
    std::string localPath = seams::fileSystem().resolveLocalPath(path);
    // A path that resolves to no local file skips loading, so the JSON then carries an empty name
    // and an empty path.
    std::string name = localPath.empty() ? std::string() : loadFontFile(localPath);
    rapidjson::Document result(rapidjson::kObjectType);
    auto& allocator = result.GetAllocator();
    result.AddMember("name", rapidjson::Value(name.c_str(), rapidjson::SizeType(name.size()), allocator), allocator);
    result.AddMember("path", rapidjson::Value(localPath.c_str(), rapidjson::SizeType(localPath.size()), allocator),
                     allocator);
    return jsonToString(result);
}

float FontsSystem::getTextHeight(const std::string& font, const std::string& text, float size, bool bold,
                                 bool italic) {
    FontInfo info;
    info.setTypeface(font);
    return FontCache::shared().getTextHeight(info, text, bold, italic, size);
}

void FontsSystem::clear() {
    FontCache::shared().clear();
}

namespace {

// The system's fonts with the bundle's aliases.
platform::FreeTypeFontSource::Setup fontSourceSetup() {
    platform::FreeTypeFontSource::Setup setup;
    // A bundle without the aliases (a test's fixture) still has every system family.
    std::string aliases = platform::Bundle::resourcePath() + "/" + kBundleFontConfig;
    // Only a readable file is listed; otherwise the setup adds no configuration of its own.
    if (::access(aliases.c_str(), R_OK) == 0)
        setup.configFiles.push_back(aliases);
    return setup;
}

platform::BackgroundPreparation& fontsPreparation() {
    // One preparation for the whole process, made on first use.
    static platform::BackgroundPreparation preparation;
    return preparation;
}

}  // namespace

void prepareFontsInBackground(std::function<void()> first) {
    std::function<void()> work = platform::FreeTypeFontSource::prepareConfiguration(fontSourceSetup());
    // Null work means there is nothing to read ahead, so no worker is started and `first` is
    // dropped without running.
    if (!work)
        return;
    fontsPreparation().start({}, [first = std::move(first), work = std::move(work)] {
        if (first)
            first();
        work();
    });
}

void useFonts(NativeContextFactories& factories) {
    factories.fonts = [](NativeContext&) { return std::make_unique<FontsSystem>(); };

    // Without it text measures 0 and draws nothing, as the unavailable source says in the log.
    platform::TextServices::install(platform::FreeTypeFontSource::create(fontSourceSetup()));

    setFontResourceResolver([](const std::string& name) {
        std::string path, charset;
        // The charset the locator reports is discarded; a miss gives an empty path.
        return seams::network().resolveLocalFile(name, path, charset) ? path : std::string();
    });
}

}  // namespace velmo
