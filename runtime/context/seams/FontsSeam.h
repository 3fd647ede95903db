#pragma once
// What the native API's canvas group and the native context need of the canvas fonts: loading a
// game's font file, a line's height, and clearing the font cache at stop. Without it no font
// loads (the empty name) and every height is 0. Main thread only.

#include <string>

namespace velmo {

class ContextFonts {
public:
    virtual ~ContextFonts() = default;
    // Registers the font file: {"name": its PostScript name, "" when it cannot be loaded,
    // "path": its local path} as JSON text; "" without the system.
    virtual std::string gameLoadFont(const std::string& path) { return std::string(); }
    virtual float getTextHeight(const std::string& font, const std::string& text, float size,
                                bool bold, bool italic) {
        return 0;
    }
    // The context stops: the font cache is emptied.
    virtual void clear() {}
};

}  // namespace velmo
