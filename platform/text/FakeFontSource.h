#pragma once
// A font source for tests, with faces whose every number is known: each glyph is a box filling
// its cell, so measuring, run splitting, placement and ink can be checked exactly. It is never
// installed by a host; what it draws says nothing about a real font.
//
// Built-in faces (sizes are multiples of the pixel size s):
//   "Fake Latin", PostScript "FakeLatin-Regular" and, bold, "FakeLatin-Bold": U+0020-U+007E and
//     the combining marks U+0300-U+036F; advance 0.5 s, ascent 0.75 s, descent 0.25 s.
//   "Fake CJK", PostScript "FakeCJK-Regular" (no bold face): U+3000-U+303F, U+4E00-U+9FFF and
//     U+FF00-U+FFEF; advance 1.0 s, ascent 0.875 s, descent 0.125 s.
// In every fake face a covered character's glyph id is its code point and any other character
// gets glyph 0 (the missing-glyph box, a full advance). Spaces (U+0020, U+3000) draw nothing;
// combining marks draw nothing and advance 0; "A" before "V" kerns by -0.125 s; there are no
// ligatures, so each character is one glyph and its own cluster. A drawn glyph is the box from
// the baseline's left end across its advance and from the ascent down to the descent: filled,
// or its outline stroked (square corners) when the style strokes; sheared by kObliqueShear when
// oblique. Coverage is the share of 8 x 8 sample points per pixel that fall inside.
//
// match() knows the built-in families (ASCII case ignored) and the generic names "serif",
// "sans-serif", "monospace" and "system-ui" (all "Fake Latin"); anything else falls to "Fake
// Latin", as a system falls to its default. fallback() tries "Fake Latin" (bold when asked), then
// "Fake CJK". Font files exist only as added with addFile. Every query is recorded.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/FontSource.h"

namespace velmo::platform {

struct FakeFaceTraits {
    std::string family;
    std::string postScriptName;
    bool bold = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // covered code points, first and last
    float advance = 0.5f;  // times the size, for every glyph but spaces' ink and marks
    float ascent = 0.75f;
    float descent = 0.25f;
};

class FakeFontSource final : public FontSource {
public:
    FakeFontSource();

    // A font file that loadFile(path) then reads as one face with these traits.
    void addFile(const std::string& path, FakeFaceTraits traits);

    std::shared_ptr<FontFace> loadFile(const std::string& path) override;
    std::shared_ptr<FontFace> match(std::string_view families, bool bold) override;
    std::shared_ptr<FontFace> fallback(char32_t codePoint, bool bold) override;

    const std::shared_ptr<FontFace>& latin() const { return latinRegular; }
    const std::shared_ptr<FontFace>& latinBold() const { return latinBoldFace; }
    const std::shared_ptr<FontFace>& cjk() const { return cjkRegular; }

    std::vector<std::string> loads;    // paths given to loadFile
    std::vector<std::string> matches;  // family lists given to match
    std::vector<std::pair<char32_t, bool>> fallbacks;  // code points and bold given to fallback

private:
    std::shared_ptr<FontFace> latinRegular;
    std::shared_ptr<FontFace> latinBoldFace;
    std::shared_ptr<FontFace> cjkRegular;
    std::vector<std::pair<std::string, std::shared_ptr<FontFace>>> files;
};

// Installs a FakeFontSource as the process's font source for its lifetime (a test's), then
// goes back to the unavailable one.
class FakeTextServices {
public:
    FakeTextServices();
    ~FakeTextServices();
    FakeTextServices(const FakeTextServices&) = delete;
    FakeTextServices& operator=(const FakeTextServices&) = delete;

    // The installed source (owned by the process's registry).
    FakeFontSource& source() { return *fake; }

private:
    FakeFontSource* fake = nullptr;
};

}  // namespace velmo::platform
