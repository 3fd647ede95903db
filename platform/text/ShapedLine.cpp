#include "platform/text/ShapedLine.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

namespace velmo::platform {

namespace {

// Characters no face needs a glyph for: joiners, variation selectors, tags, bidirectional marks
// (Unicode's default-ignorable code points) and control characters. A face is not asked to
// cover them, and a cluster of nothing else keeps the face before it.
bool drawsNothing(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_charType(c) == U_CONTROL_CHAR;
}

bool isWellFormed(std::string_view text) {
    // Past INT32_MAX bytes ICU's offsets do not reach; no line of text is that long.
    if (text.size() > size_t(INT32_MAX))
        return false;
    int32_t length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

// The first character of text[begin, end) that draws something, or -1 when none does.
UChar32 firstDrawn(std::string_view text, size_t begin, size_t end) {
    for (int32_t i = int32_t(begin); i < int32_t(end);) {
        UChar32 c;
        U8_NEXT(text.data(), i, int32_t(end), c);
        if (!drawsNothing(c))
            return c;
    }
    return -1;
}

bool coversAll(const FontFace& face, std::string_view text, size_t begin, size_t end) {
    for (int32_t i = int32_t(begin); i < int32_t(end);) {
        UChar32 c;
        U8_NEXT(text.data(), i, int32_t(end), c);
        if (!drawsNothing(c) && !face.covers(char32_t(c)))
            return false;
    }
    return true;
}

// Grapheme cluster boundaries of well-formed UTF-8, as byte offsets, 0 and the length included.
// One character break iterator per thread is kept: opening one loads ICU's rules.
class ClusterBreaks {
public:
    ~ClusterBreaks() {
        if (breaks)
            ubrk_close(breaks);
    }

    void find(std::string_view text, std::vector<size_t>& offsets) {
        offsets.clear();
        UErrorCode status = U_ZERO_ERROR;
        if (!breaks)
            breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        UText* utf8 = U_SUCCESS(status) ? utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &status) : nullptr;
        if (utf8 && U_SUCCESS(status))
            ubrk_setUText(breaks, utf8, &status);
        if (utf8 && U_SUCCESS(status)) {
            for (int32_t at = ubrk_first(breaks); at != UBRK_DONE; at = ubrk_next(breaks))
                offsets.push_back(size_t(at));
        } else {
            // Without ICU's rules every character is a cluster: marks may then change face.
            offsets.clear();
            for (int32_t i = 0; i < int32_t(text.size());) {
                offsets.push_back(size_t(i));
                U8_FWD_1(text.data(), i, int32_t(text.size()));
            }
            offsets.push_back(text.size());
        }
        if (utf8)
            utext_close(utf8);
    }

private:
    UBreakIterator* breaks = nullptr;
};

// The face for each cluster, in the order shapeLine promises.
class FaceChooser {
public:
    FaceChooser(FontRegistry& fonts, const std::shared_ptr<FontFace>& face) : fonts(fonts), primary(face) {}

    std::shared_ptr<FontFace> choose(std::string_view text, size_t begin, size_t end,
                                     const std::shared_ptr<FontFace>& previous) {
        UChar32 first = firstDrawn(text, begin, end);
        if (first < 0)
            return previous ? previous : primary;
        if (coversAll(*primary, text, begin, end))
            return primary;
        for (size_t i = 0; i < used.size(); ++i) {
            if (coversAll(*used[i], text, begin, end))
                return promote(i);
        }
        std::shared_ptr<FontFace> fallback = askFallback(char32_t(first));
        if (!fallback || !fallback->covers(char32_t(first)))
            return primary;
        auto known = std::find(used.begin(), used.end(), fallback);
        if (known != used.end())
            return promote(size_t(known - used.begin()));
        used.insert(used.begin(), std::move(fallback));
        return used.front();
    }

private:
    std::shared_ptr<FontFace> promote(size_t i) {
        std::rotate(used.begin(), used.begin() + ptrdiff_t(i), used.begin() + ptrdiff_t(i) + 1);
        return used.front();
    }

    // The registry is asked once per character and line: a text full of characters no face has
    // would otherwise ask for each of them again.
    std::shared_ptr<FontFace> askFallback(char32_t c) {
        for (const auto& [character, face] : asked)
            if (character == c)
                return face;
        std::shared_ptr<FontFace> face = fonts.fallback(c, primary->isBold());
        asked.emplace_back(c, face);
        return face;
    }

    FontRegistry& fonts;
    const std::shared_ptr<FontFace>& primary;
    std::vector<std::shared_ptr<FontFace>> used;  // fallback faces of this line, most recent first
    std::vector<std::pair<char32_t, std::shared_ptr<FontFace>>> asked;
};

void shapeRun(std::string_view text, float size, TextRun& run) {
    run.face->shape(text, run.begin, run.end, size, run.glyphs);
    for (const ShapedGlyph& glyph : run.glyphs) {
        assert(glyph.cluster >= run.begin && glyph.cluster < run.end);
        run.width += glyph.advance;
    }
}

}  // namespace

ShapedLine shapeLine(FontRegistry& fonts, const std::shared_ptr<FontFace>& face, std::string_view text, float size) {
    ShapedLine line;
    line.size = size;
    if (!face) {
        line.status = ShapeStatus::NoFont;
        return line;
    }
    if (!std::isfinite(size) || size <= 0) {
        line.status = ShapeStatus::InvalidSize;
        return line;
    }
    if (!isWellFormed(text)) {
        line.status = ShapeStatus::InvalidUtf8;
        return line;
    }
    if (text.empty())
        return line;

    if (coversAll(*face, text, 0, text.size())) {
        line.runs.push_back({face, 0, text.size(), {}, 0});
    } else {
        static thread_local ClusterBreaks breaks;
        std::vector<size_t> offsets;
        breaks.find(text, offsets);
        FaceChooser chooser(fonts, face);
        for (size_t i = 0; i + 1 < offsets.size(); ++i) {
            std::shared_ptr<FontFace> previous = line.runs.empty() ? nullptr : line.runs.back().face;
            std::shared_ptr<FontFace> chosen = chooser.choose(text, offsets[i], offsets[i + 1], previous);
            if (previous == chosen)
                line.runs.back().end = offsets[i + 1];
            else
                line.runs.push_back({std::move(chosen), offsets[i], offsets[i + 1], {}, 0});
        }
    }

    std::vector<const FontFace*> measured;
    for (TextRun& run : line.runs) {
        shapeRun(text, size, run);
        line.width += run.width;
        if (std::find(measured.begin(), measured.end(), run.face.get()) != measured.end())
            continue;
        measured.push_back(run.face.get());
        FontMetrics metrics = run.face->metrics(size);
        line.ascent = std::max(line.ascent, metrics.ascent);
        line.descent = std::max(line.descent, metrics.descent);
    }
    return line;
}

}  // namespace velmo::platform
