#include "runtime/graphics/text/FontCache.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/text/ComposedCharacters.h"
#include "platform/text/TextServices.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/ReadablePaths.h"
#include "runtime/core/Logger.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/text/TypefaceMap.h"

namespace velmo {

namespace {

using S = GLStateShadow;
using platform::TextServices;

// A prefix within this much of the width asked for is close enough to stop the search.
constexpr double kCutCloseEnough = 1.0;

bool usableSize(float size) {
    return std::isfinite(size) && size > 0;
}

// The font file a typeface (or a script's path) names: one that exists (on disk, in an opened
// package or in the bundle) and that a script may have read, as a path on disk (a relative one is
// the bundle's); "" for anything else, which is then only a family name.
std::string fontFilePath(const std::string& typeface) {
    std::string readable;
    if (typeface.empty() || !FileUtils::shared().exists(typeface) || !resolveReadablePath(typeface, readable))
        return std::string();
    return readable[0] == '/' ? readable : platform::Bundle::resourcePath() + "/" + readable;
}

}  // namespace

// ---- Keys and records -------------------------------------------------------------------------

float FontKey::hash() const {
    return size * 1000000.0f + strokeWidth * 1000.0f + float(bold) * 2.0f + float(italic);
}

size_t FontCache::KeyHash::operator()(const FontKey& key) const {
    // The float hash as an unsigned 64-bit integer; one outside that range (a size no font is
    // drawn at) is not converted, which would be undefined.
    float h = key.hash();
    if (!(h >= 0 && h < 1.8e19f))
        return 0;
    return size_t(uint64_t(h));
}

CustomFont::CustomFont(std::string path, std::shared_ptr<platform::FontFace> face, uint64_t registryGeneration)
    : filePath(std::move(path)), fileFace(std::move(face)), generation(registryGeneration) {}

void CustomFont::release() {
    if (--references > 0)
        return;
    // The names go from the service the file was registered with; a later one never had them.
    if (generation == TextServices::generation())
        TextServices::fonts().unregisterFile(filePath);
    delete this;
}

CachedFont::~CachedFont() {
    if (customFont)
        customFont->release();
}

// ---- The cache --------------------------------------------------------------------------------

FontCache& FontCache::shared() {
    static FontCache cache;
    static const bool registered = platform::ProcessReset::add(&FontCache::resetProcess);
    (void)registered;
    return cache;
}

FontCache::FontCache() {
    fonts.max_load_factor(1.0f);
}

FontCache::~FontCache() {
    // The process ends: the file records go; the text service may be gone already.
    dropFonts(false);
}

void FontCache::resetProcess() {
    // A host's stop: the native context's stop cleared the GL side already; here only memory goes
    // (no GL context need be current).
    FontCache& cache = shared();
    cache.dropFonts(true);
    cache.texture = 0;
    cache.textureWidth = cache.textureHeight = 0;
    cache.maxTextureSide = 0;
    cache.bitmap.release();
}

void FontCache::checkSource() {
    uint64_t generation = TextServices::generation();
    if (generation == sourceGeneration)
        return;
    dropFonts(false);
    sourceGeneration = generation;
}

void FontCache::dropFonts(bool unregister) {
    fonts.clear();
    recent.clear();  // fonts that queued commands hold live on with them
    lines.clear();
    lineIndex.clear();
    for (auto& [path, custom] : customFonts) {
        if (!unregister)
            custom->generation = 0;  // its registry is gone: nothing to take back
        custom->release();
    }
    customFonts.clear();
}

std::shared_ptr<CachedFont> FontCache::getFont(const FontKey& key) {
    checkSource();
    auto known = fonts.find(key);
    if (known != fonts.end()) {
        recent.splice(recent.begin(), recent, known->second);
        return known->second->font;
    }
    std::shared_ptr<CachedFont> font = makeFont(key);
    recent.push_front({key, font});
    fonts.emplace(key, recent.begin());
    evictBeyondBound();
    return font;
}

void FontCache::evictBeyondBound() {
    for (auto entry = recent.end(); fonts.size() > kMaxFonts && entry != recent.begin();) {
        --entry;
        // Held by a queued text command: it stays until the command is drawn.
        if (entry->font.use_count() > 1)
            continue;
        fonts.erase(entry->key);
        entry = recent.erase(entry);
    }
}

std::shared_ptr<CachedFont> FontCache::makeFont(const FontKey& key) {
    auto font = std::make_shared<CachedFont>();
    font->size = key.size;
    font->strokeWidth = key.strokeWidth;
    font->bold = key.bold;
    font->italic = key.italic;
    font->serial = ++lastSerial;
    platform::FontRegistry& registry = TextServices::fonts();

    // A typeface naming a font file of the game draws with that file.
    std::string file = fontFilePath(key.typeface);
    if (!file.empty()) {
        font->customFont = registerFontFile(file);
        if (font->customFont)
            font->face = font->customFont->face();
    }
    if (!font->face) {
        // A family name (or list); a file that gave no face draws in the default family.
        font->face = registry.find(file.empty() ? std::string_view(key.typeface) : std::string_view(), key.bold);
        if (font->face) {
            font->resolvedName = font->face->familyName();
            // A family without a bold face fell back to another family; its bold face, if it has
            // one, is the better answer.
            if (key.bold && !font->face->isBold()) {
                if (std::shared_ptr<platform::FontFace> bold = registry.find(font->resolvedName, true)) {
                    font->face = std::move(bold);
                    font->resolvedName = font->face->familyName();
                }
            }
        }
    }
    if (font->face && usableSize(key.size)) {
        platform::FontMetrics metrics = font->face->metrics(key.size);
        font->ascent = metrics.ascent;
        font->descent = metrics.descent;
        font->emAscent = metrics.emAscent;
        font->emDescent = metrics.emDescent;
        font->lineHeight = metrics.ascent + metrics.descent;
    }
    return font;
}

CustomFont* FontCache::registerFontFile(const std::string& path) {
    checkSource();
    auto known = customFonts.find(path);
    if (known != customFonts.end()) {
        known->second->retain();
        return known->second;
    }
    std::shared_ptr<platform::FontFace> face = TextServices::fonts().registerFile(path);
    if (!face)
        return nullptr;  // the source logged why
    auto* custom = new CustomFont(path, std::move(face), TextServices::generation());
    customFonts.emplace(path, custom);
    custom->retain();  // the caller's
    return custom;
}

const CustomFont* FontCache::findCustomFont(const std::string& path) const {
    auto known = customFonts.find(path);
    return known == customFonts.end() ? nullptr : known->second;
}

std::shared_ptr<const platform::ShapedLine> FontCache::shape(const CachedFont& font, std::string_view text) {
    bool keep = text.size() <= kMaxCachedTextBytes;
    std::string key;
    if (keep) {
        key.resize(sizeof(font.serial));
        std::memcpy(key.data(), &font.serial, sizeof(font.serial));
        key.append(text);
        auto known = lineIndex.find(key);
        if (known != lineIndex.end()) {
            lines.splice(lines.begin(), lines, known->second);
            return known->second->line;
        }
    }
    auto line = std::make_shared<const platform::ShapedLine>(
        platform::shapeLine(TextServices::fonts(), font.face, text, font.size));
    if (keep) {
        if (lines.size() >= kMaxCachedLines) {
            lineIndex.erase(lines.back().key);
            lines.pop_back();
        }
        lines.push_front({key, line});
        lineIndex.emplace(std::move(key), lines.begin());
    }
    return line;
}

// ---- Measuring --------------------------------------------------------------------------------

std::shared_ptr<CachedFont> FontCache::measuringFont(const FontInfo& info, bool bold, bool italic, float size) {
    if (!usableSize(size))
        return nullptr;
    FontKey key;
    key.size = size;
    key.typeface = mapTypeface(info.typeface);
    key.bold = bold ? 1 : 0;
    key.italic = italic ? 1 : 0;
    return getFont(key);
}

float FontCache::measureWidth(const FontInfo& info, std::string_view text, bool bold, bool italic, float size) {
    std::shared_ptr<CachedFont> font = measuringFont(info, bold, italic, size);
    if (!font || text.empty())
        return 0;
    return shape(*font, text)->width;
}

float FontCache::getTextHeight(const FontInfo& info, std::string_view, bool bold, bool italic, float size) {
    std::shared_ptr<CachedFont> font = measuringFont(info, bold, italic, size);
    return font ? font->lineHeight : 0;
}

uint32_t FontCache::cutTextWithWidth(const FontInfo& info, std::string_view text, bool bold, bool italic, float size,
                                     float maxWidthAsked) {
    constexpr uint32_t kFits = 0xFFFFFFFF;
    std::u16string units;
    if (!platform::utf8ToUtf16(text, units) || units.empty())
        return kFits;  // as the empty string: an invalid text makes no string at all
    double maxWidth = std::isnan(maxWidthAsked) ? 0.0 : double(maxWidthAsked);
    std::shared_ptr<CachedFont> font = measuringFont(info, bold, italic, size);
    if (!font)
        return kFits;  // nothing measures wider than 0
    size_t length = units.size();
    double whole = shape(*font, text)->width;
    if (whole <= maxWidth)
        return kFits;
    if (length == 1)
        return 0;

    // UTF-8 byte offsets of the UTF-16 offsets where a code point starts (the only ones asked).
    std::vector<uint32_t> utf8Offset(length + 1, 0);
    for (size_t unit = 0, byte = 0; unit < length;) {
        utf8Offset[unit] = uint32_t(byte);
        char32_t c = units[unit];
        bool pair = c >= 0xD800 && c <= 0xDBFF && unit + 1 < length;
        byte += c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
        unit += pair ? 2 : 1;
        utf8Offset[unit] = uint32_t(byte);
    }
    platform::ComposedCharacters sequences(units);
    platform::FontRegistry& registry = TextServices::fonts();
    auto prefixWidth = [&](size_t end) {
        return double(platform::shapeLine(registry, font->face, text.substr(0, utf8Offset[end]), font->size).width);
    };

    // The first guess assumes characters of even width, then a binary search over sequence starts.
    double guess = std::floor(maxWidth / whole * double(length));
    size_t g = !(guess >= 1) ? 1 : guess >= double(length - 1) ? length - 1 : size_t(guess);
    size_t start = sequences.rangeAt(g).start;
    double width = prefixWidth(start);
    size_t low = 0, high = 0;
    if (width > maxWidth) {
        high = start;
    } else if (maxWidth - width <= kCutCloseEnough) {
        return utf8Offset[start];
    } else {
        low = start;
        high = length;
    }
    while (low < high) {
        size_t mid = (low + high) / 2;
        platform::ComposedCharacters::Range range = sequences.rangeAt(mid);
        size_t p = range.start == low ? range.end : range.start;
        if (p >= high)
            break;
        width = prefixWidth(p);
        if (width <= maxWidth && maxWidth - width <= kCutCloseEnough) {
            low = p;
            break;
        }
        if (width <= maxWidth)
            low = p;
        else
            high = p;
    }
    return utf8Offset[low];
}

// ---- Drawing state and clearing ---------------------------------------------------------------

GLuint FontCache::prepareTextTexture() {
    if (!texture) {
        texture = S::genTexture();
        if (!texture) {
            VELMO_LOGE("FontCache: GL gave no texture for text");
            return 0;
        }
        S::bindTexture(GL_TEXTURE_2D, texture);
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        GLint side = 0;
        S::getIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        maxTextureSide = side;
        textureWidth = textureHeight = 0;
    }
    S::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    S::bindTexture(GL_TEXTURE_2D, texture);
    return texture;
}

void FontCache::uploadTextBitmap() {
    const void* pixels = bitmap.valid ? bitmap.pixels : nullptr;
    if (pixels && bitmap.width == textureWidth && bitmap.height == textureHeight) {
        S::texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bitmap.width, bitmap.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bitmap.width, bitmap.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    textureWidth = bitmap.width;
    textureHeight = bitmap.height;
}

void FontCache::clear() {
    fonts.clear();
    recent.clear();
    lines.clear();
    lineIndex.clear();
    if (!texture)
        return;
    if (GLContext::current())
        S::deleteTexture(texture);
    else
        VELMO_LOGW("FontCache::clear: no GL context is current; the text texture %u is left to its context", texture);
    texture = 0;
    textureWidth = textureHeight = 0;
    maxTextureSide = 0;
    bitmap.release();
    for (auto& [path, custom] : customFonts)
        custom->release();
    customFonts.clear();
}

// ---- Font files -------------------------------------------------------------------------------

std::string loadFontFile(const std::string& path) {
    std::string file = fontFilePath(path);
    if (file.empty()) {
        VELMO_LOGW("loadFontFile: %s is not a file inside the game's folders", path.c_str());
        return std::string();
    }
    CustomFont* custom = FontCache::shared().registerFontFile(file);
    if (!custom)
        return std::string();
    const platform::FontFace& face = *custom->face();
    std::string name = face.postScriptName().empty() ? face.familyName() : face.postScriptName();
    custom->release();
    return name;
}

}  // namespace velmo
