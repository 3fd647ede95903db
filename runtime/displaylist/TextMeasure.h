#pragma once
// How text layout measures: through the current renderer's text canvas, so that the widths laid
// out are the widths painted. Without a renderer (or before it made its canvas) measuring logs
// an ERROR and answers 10, cutting answers 1, and layout goes on with those. Main thread only.

#include <cstdint>
#include <string>

namespace velmo {

struct TextFormat;

// The custom-font table's path for the family, or the family itself.
std::string getFontPath(const std::string& family);

float sys_measureTextWidth(const std::string& text, const std::string& fontPath, bool bold,
                           bool italic, float size);
// The number of leading bytes of the text that fit the width (see TextCanvas::cutTextWithWidth).
int32_t sys_cutTextWithWidth(const std::string& text, const std::string& fontPath, bool bold,
                             bool italic, float width, float size);
float measureTextWithFormat(const std::string& text, const TextFormat& format);

// The byte length of the first composed character of UTF-8 text (a base with its marks, an
// emoji sequence); the first byte alone for text that is not well-formed.
size_t firstComposedCharacterLength(const std::string& text);

}  // namespace velmo
