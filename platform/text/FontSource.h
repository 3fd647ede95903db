#pragma once
// Where faces come from: the system's fonts and font files, as CoreText finds them for a font
// descriptor (a name and a bold trait), makes them from a file (CGFontCreateWithDataProvider),
// and cascades to another font for a character the first one lacks. One implementation per
// library beneath it (fontconfig and FreeType) and a fake for tests (FakeFontSource.h); the one
// in use is chosen by TextServices::install. Registered files and the order of fallback are the
// registry's (FontRegistry.h), not the source's.

#include <memory>
#include <string>
#include <string_view>

#include "platform/text/FontFace.h"

namespace velmo::platform {

class FontSource {
public:
    virtual ~FontSource() = default;

    // The first face of a font file (face 0 of a collection), or null, with a line in the system
    // log saying why, when the file cannot be read or holds no face the library understands.
    virtual std::shared_ptr<FontFace> loadFile(const std::string& path) = 0;

    // The face the system picks for a family name or a comma-separated list of them, read as
    // parseFamilyList reads it (generic names such as "sans-serif" included): the first listed
    // family it has, else its default face; bold asks for a bold weight of that family. Null only
    // when the system has no font at all. The face's familyName() is the family it resolved to.
    virtual std::shared_ptr<FontFace> match(std::string_view families, bool bold) = 0;

    // A face that covers the code point, in a bold weight when asked and one exists; Han
    // characters get their Simplified Chinese forms. Null when no face covers it.
    virtual std::shared_ptr<FontFace> fallback(char32_t codePoint, bool bold) = 0;
};

// The source in use until one is installed: no fonts at all. Every call logs that text cannot be
// drawn and answers null, so measuring gives 0 and drawing draws nothing; nothing pretends to
// have shaped text.
class UnavailableFontSource final : public FontSource {
public:
    std::shared_ptr<FontFace> loadFile(const std::string& path) override;
    std::shared_ptr<FontFace> match(std::string_view families, bool bold) override;
    std::shared_ptr<FontFace> fallback(char32_t codePoint, bool bold) override { return nullptr; }
};

}  // namespace velmo::platform
