#pragma once
// The process's fonts: the font files the game registered, consulted by name before the system's
// fonts, as CTFontManagerRegisterGraphicsFont makes a file's font findable by its names until it
// is unregistered; family look-up; and the fallback for a character. It owns the source that
// TextServices installed. Unlike CoreText, a registration is counted by path: registering a path
// twice gives the same face, and its names stay findable until it is unregistered as often.
// Main thread.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/FontFace.h"
#include "platform/text/FontSource.h"

namespace velmo::platform {

// The names of a family list as CSS writes one ("Arial, 'Songti SC', sans-serif"): split at
// commas outside quotes; a name in single or double quotes is taken as written (an unclosed
// quote runs to the end); an unquoted name loses its outer blanks and keeps one space for each
// inner run of blanks. Empty names are dropped.
std::vector<std::string> parseFamilyList(std::string_view families);

// Family and PostScript names are the same when they are equal with ASCII case ignored.
bool sameFontName(std::string_view a, std::string_view b);

class FontRegistry {
public:
    explicit FontRegistry(std::unique_ptr<FontSource> source);

    // Registers the first face of a font file under its PostScript and family names. A path
    // already registered counts one more registration and gives its face again. Null, with
    // nothing registered, when the source cannot load the file (it logs why).
    std::shared_ptr<FontFace> registerFile(const std::string& path);
    // Takes one registration of the path back; at none its names are no longer found (a face
    // held elsewhere stays usable). False when the path is not registered.
    bool unregisterFile(const std::string& path);
    // Registrations the path holds (0 when none).
    size_t registrations(const std::string& path) const;

    // The face for a family name or list (parseFamilyList): for each listed name in turn, a
    // registered face whose PostScript or family name equals it, ASCII case ignored (of several,
    // the latest registered whose weight is the one asked, else the latest); when no listed name
    // is registered, the source's match for the whole list. Null only when there is no font.
    std::shared_ptr<FontFace> find(std::string_view families, bool bold);

    // A face for a character the line's face lacks (see shapeLine for the order of fallback).
    std::shared_ptr<FontFace> fallback(char32_t codePoint, bool bold) { return source->fallback(codePoint, bold); }

private:
    struct Registration {
        std::string path;
        std::shared_ptr<FontFace> face;
        size_t count = 0;
    };

    std::unique_ptr<FontSource> source;
    std::vector<Registration> registered;  // oldest first; a game registers a handful
};

}  // namespace velmo::platform
