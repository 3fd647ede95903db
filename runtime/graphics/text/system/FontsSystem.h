#pragma once
// The canvas fonts as a system of the native context: the native API's gameLoadFont and
// getTextHeight, and the font cache's clearing when the context stops. The fonts themselves
// (the process-wide font cache, runtime/graphics/text) are shared with the 2D canvas.
//
// useFonts installs the system's factory, the font source canvas text stands on (the system's
// fonts through fontconfig, FreeType and HarfBuzz, with the bundle's aliases
// "fonts/fonts.conf"), and the look-up of a typeface as a game resource (the network manager's
// resource locator). The hosts call it in their one start-up place. Main thread only.

#include <functional>
#include <string>

#include "runtime/context/NativeContextFactories.h"

namespace velmo {

class FontsSystem final : public ContextFonts {
public:
    // {"name": the PostScript name loadFontFile registers for the local file of the script's
    // path (the file system's resolveLocalPath), "" when it is not a usable font; "path": that
    // local path} as JSON text.
    std::string gameLoadFont(const std::string& path) override;
    // The line height of the font (a typeface name, a font file the game ships, or a family
    // list) at the size, in pixels.
    float getTextHeight(const std::string& font, const std::string& text, float size, bool bold,
                        bool italic) override;
    void clear() override;
};

// The bundle's font aliases, relative to the bundle folder.
inline constexpr const char* kBundleFontConfig = "fonts/fonts.conf";

void useFonts(NativeContextFactories& factories);
// Reads the configuration of the font source useFonts installs (fontconfig's, with the bundle's
// aliases) on a worker, which the first canvas text then finds read instead of reading it on the
// main thread (tens of milliseconds of the first frame that draws text). `first` runs on the
// worker before it (what the read must not compete with). The start calls it once, early, after
// the environment is set; the source waits for the worker if it comes first.
void prepareFontsInBackground(std::function<void()> first = {});

}  // namespace velmo
