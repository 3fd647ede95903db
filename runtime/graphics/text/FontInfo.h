#pragma once
// The font a 2D context (or the native API's getTextHeight) draws with: the name its font
// look-ups use, a typeface name or the local path of a font file the game ships, and the name
// last asked for, so that setting the same font again costs nothing.

#include <functional>
#include <string>

namespace velmo {

struct FontInfo {
    std::string typeface;   // used for look-ups; empty at first
    std::string requested;  // the last name given to setTypeface; empty at first

    // Nothing when `name` was the last one asked for. Otherwise the name is looked up as a game
    // resource (the resolver below): when it resolves to a local file, that path becomes the
    // typeface; else the name itself does.
    void setTypeface(const std::string& name);
};

// The local file a game resource name resolves to (the game's resource locator: preload folder,
// opened packages, asset root, cached copy), or "" for none. The fonts system installs it at
// start; until then no name resolves. Main thread only.
using FontResourceResolver = std::function<std::string(const std::string& name)>;
void setFontResourceResolver(FontResourceResolver resolver);

}  // namespace velmo
