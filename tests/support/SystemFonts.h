#pragma once
// The system's font files the text tests read (Debian's fonts-dejavu-core, fonts-liberation and
// fonts-noto-cjk, listed in scripts/debian-packages.txt), and the font source the hosts install:
// the system's fonts with the bundle's aliases of the repository.

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/text/FreeTypeFontSource.h"

namespace velmo::test {

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
inline const std::string kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// Face 2 of the collection is Simplified Chinese.
inline constexpr int kNotoSansCJKSimplifiedIndex = 2;

inline std::string bundleFontAliases() {
    const char* source = std::getenv("VELMO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/app/bundle/fonts/fonts.conf";
}

inline std::unique_ptr<platform::FreeTypeFontSource> makeSystemFontSource() {
    platform::FreeTypeFontSource::Setup setup;
    setup.configFiles.push_back(bundleFontAliases());
    return platform::FreeTypeFontSource::create(setup);
}

}  // namespace velmo::test
