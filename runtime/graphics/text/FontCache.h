#pragma once
// Canvas text's fonts: the process-wide cache of fonts made for a size, stroke width, typeface,
// bold and italic, the game's font files registered for the life of the fonts made from them,
// and the measuring operations of measureText, the native API's text functions and the display
// list. Drawing is TextDrawCommand's (TextDrawCommand.h), which rasterises into the one text
// bitmap and uploads it into the one text texture kept here.
//
// What it keeps:
//   - fonts by FontKey, each holding its face (platform/text) with the family the look-up
//     resolved to, its ascent and descent at its size, and its file's CustomFont when made from
//     one. The cache is bounded (kMaxFonts): past the bound the least recently used fonts go,
//     except those a queued text command still holds, so that text under an animated scale
//     (a new size each frame) does not grow it for ever;
//   - font files by real path (CustomFont), each registered with the text service under its
//     PostScript and family names while the cache or a font holds it;
//   - shaped lines of recent texts per font (bounded; a hit is the same line shaping again
//     gives), since games measure and draw the same strings frame after frame.
//
// A typeface that is a path is read only where a script may have files read (ReadablePaths.h:
// the game's and the application's folders, the bundle); any other path, "/etc/passwd" among
// them, is taken as a family name, which finds the default family. A file that gives no face
// (one inside an opened package among them: FreeType reads files on disk) also draws in the
// default family.
//
// Faces come from the text service's current source; when another source is installed (a test,
// a host started again), every font and file record made from the old one is dropped. Main
// thread only; nothing is locked.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/text/FontFace.h"
#include "platform/text/ShapedLine.h"
#include "runtime/graphics/text/FontInfo.h"
#include "runtime/graphics/text/TextBitmap.h"

namespace velmo {

struct FontKey {
    float size = 0;         // point size after scaling
    float strokeWidth = 0;  // after scaling
    std::string typeface;   // after the typeface map
    uint8_t bold = 0;
    uint8_t italic = 0;

    // size × 1 000 000 + stroke width × 1 000 + bold × 2 + italic.
    float hash() const;
    bool operator==(const FontKey&) const = default;
};

// A font file registered with the text service; counted: the cache's map holds one reference and
// every font made from the file one more.
class CustomFont {
public:
    const std::string& path() const { return filePath; }
    const std::shared_ptr<platform::FontFace>& face() const { return fileFace; }
    uint64_t count() const { return references; }

    void retain() { ++references; }
    // At no reference the file's names are taken back from the text service and the record goes.
    void release();

private:
    friend class FontCache;
    CustomFont(std::string path, std::shared_ptr<platform::FontFace> face, uint64_t registryGeneration);

    std::string filePath;
    std::shared_ptr<platform::FontFace> fileFace;
    uint64_t references = 1;
    uint64_t generation;  // of the text service it was registered with
};

struct CachedFont {
    CachedFont() = default;
    ~CachedFont();
    CachedFont(const CachedFont&) = delete;
    CachedFont& operator=(const CachedFont&) = delete;

    float size = 0;
    float strokeWidth = 0;
    CustomFont* customFont = nullptr;  // one reference, or null
    // The face it draws with (characters it lacks fall back to others); null when there is no
    // font at all, which measures 0 and draws nothing.
    std::shared_ptr<platform::FontFace> face;
    std::string resolvedName;  // the family the look-up resolved to; empty for a font file's
    float lineHeight = 0;      // ascent + descent
    float ascent = 0;
    float descent = 0;         // positive
    float emAscent = 0;        // the em box's split (platform::FontMetrics)
    float emDescent = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint64_t serial = 0;       // names the font in the shaped-line cache
};

class FontCache {
public:
    // Past this many fonts the least recently used unpinned ones are dropped. Each font is small
    // (a face reference and four numbers); 128 sizes cover every font a game sets plus a few
    // seconds of an animated scale.
    static constexpr size_t kMaxFonts = 128;
    // Shaped lines kept across fonts, for texts up to kMaxCachedTextBytes long.
    static constexpr size_t kMaxCachedLines = 512;
    static constexpr size_t kMaxCachedTextBytes = 1024;

    static FontCache& shared();

    // The font for the key, made on first use. Never null; its face may be.
    std::shared_ptr<CachedFont> getFont(const FontKey& key);

    // The record of a font file with one reference for the caller, or null when the file gives
    // no face. `path` is a real path.
    CustomFont* registerFontFile(const std::string& path);

    // The width of the text in the font {size, no stroke, typeface, bold, italic}: its shaped
    // advance, kerning included; 0 for invalid UTF-8, an empty text, no font, or a size that is
    // not finite and positive.
    float measureWidth(const FontInfo& info, std::string_view text, bool bold, bool italic, float size);
    // The line height (ascent + descent) of the font {size, no stroke, typeface, bold, italic};
    // the text is not used. 0 for such sizes.
    float getTextHeight(const FontInfo& info, std::string_view text, bool bold, bool italic, float size);
    // Where to cut the text so that its start fits maxWidth: the UTF-8 byte length of the longest
    // start found by a binary search over composed character sequences (never splitting one);
    // 0xFFFFFFFF when the whole text fits or is empty (invalid UTF-8 counts as empty); 0 when its
    // one character does not fit. A maxWidth that is not a number counts as 0.
    uint32_t cutTextWithWidth(const FontInfo& info, std::string_view text, bool bold, bool italic, float size,
                              float maxWidth);

    // The shaped line of the text in the font (from the cache when it was shaped lately).
    std::shared_ptr<const platform::ShapedLine> shape(const CachedFont& font, std::string_view text);

    // The native context stops: every font goes (those queued commands hold stay alive until the
    // commands go); when text was drawn, the text texture is deleted (GL must be current), the
    // text bitmap freed and the font files the cache holds released.
    void clear();

    // The text texture, made on the first call (linear filtering, clamped): bound, with an unpack
    // alignment of 1. 0 when GL gives no texture name.
    GLuint prepareTextTexture();
    GLuint textTexture() const { return texture; }
    // Uploads the text bitmap into the bound text texture: a new image when its size changed, else
    // the same-sized image's pixels replaced (what GL's drivers do faster, with the same texels).
    void uploadTextBitmap();
    TextBitmap& textBitmap() { return bitmap; }
    // GL's largest texture side, read when the text texture was made (0 before).
    int64_t maxTextureSize() const { return maxTextureSide; }

    size_t fontCount() const { return fonts.size(); }
    size_t customFontCount() const { return customFonts.size(); }
    const CustomFont* findCustomFont(const std::string& path) const;

private:
    struct KeyHash {
        size_t operator()(const FontKey& key) const;
    };
    struct FontEntry {
        FontKey key;
        std::shared_ptr<CachedFont> font;
    };
    using FontList = std::list<FontEntry>;  // most recently used first

    FontCache();
    ~FontCache();
    std::shared_ptr<CachedFont> makeFont(const FontKey& key);
    void evictBeyondBound();
    // Drops every font, line and file record; with `unregister` the files' names are taken back
    // from the text service (else it is gone already).
    void dropFonts(bool unregister);
    // Fonts and files made from a source no longer installed are dropped.
    void checkSource();
    std::shared_ptr<CachedFont> measuringFont(const FontInfo& info, bool bold, bool italic, float size);
    static void resetProcess();

    FontList recent;
    std::unordered_map<FontKey, FontList::iterator, KeyHash> fonts;
    std::unordered_map<std::string, CustomFont*> customFonts;
    uint64_t sourceGeneration = 0;
    uint64_t lastSerial = 0;

    struct LineEntry {
        std::string key;  // the font's serial, then the text
        std::shared_ptr<const platform::ShapedLine> line;
    };
    std::list<LineEntry> lines;  // most recently used first
    std::unordered_map<std::string, std::list<LineEntry>::iterator> lineIndex;

    GLuint texture = 0;
    int32_t textureWidth = 0;  // the text texture's image, 0 x 0 before the first upload
    int32_t textureHeight = 0;
    int64_t maxTextureSide = 0;
    TextBitmap bitmap;
};

// Registers a game's font file and gives its PostScript name (its family name when it has none),
// or "" when the path names no file a script may have read, or one that gives no face. The cache keeps the
// file registered until it is cleared.
std::string loadFontFile(const std::string& path);

}  // namespace velmo
