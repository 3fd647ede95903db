#include "platform/text/FreeTypeFontSource.h"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/foundation/SystemLog.h"
#include "platform/text/FontRegistry.h"
#include "platform/text/FreeTypeFace.h"

namespace velmo::platform {

namespace {

// Remembered answers: a game asks for a handful of family lists and, in a Chinese game, some
// thousands of characters the Latin face lacks. Past these counts the memo starts again.
constexpr size_t kMaxMatches = 64;
constexpr size_t kMaxFallbacks = 8192;

// Characters whose glyph shapes differ between Chinese and Japanese fonts (Han ideographs and the
// punctuation and full-width forms set beside them); Bopomofo is Chinese only.
bool wantsChineseForms(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(UChar32(c), &status);
    if (U_SUCCESS(status) && (script == USCRIPT_HAN || script == USCRIPT_BOPOMOFO))
        return true;
    switch (ublock_getCode(UChar32(c))) {
        case UBLOCK_CJK_SYMBOLS_AND_PUNCTUATION:
        case UBLOCK_HALFWIDTH_AND_FULLWIDTH_FORMS:
        case UBLOCK_CJK_COMPATIBILITY_FORMS:
        case UBLOCK_VERTICAL_FORMS:
        case UBLOCK_ENCLOSED_CJK_LETTERS_AND_MONTHS:
        case UBLOCK_CJK_COMPATIBILITY:
            return true;
        default:
            return false;
    }
}

const FcChar8* fcText(const char* text) {
    return reinterpret_cast<const FcChar8*>(text);
}

// The pattern of a request: upright, at the regular or bold weight, completed by the
// configuration's rules and fontconfig's defaults.
FcPattern* requestPattern(FcConfig* config, FcPattern* pattern, bool bold) {
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// Reads the configuration a setup asks for. Null when it cannot be read (logged).
FcConfig* buildConfiguration(const FreeTypeFontSource::Setup& setup) {
    FcConfig* config = setup.systemFonts ? FcInitLoadConfig() : FcConfigCreate();
    if (!config) {
        systemLog("FreeTypeFontSource: fontconfig cannot load its configuration; no font is found by name");
        return nullptr;
    }
    for (const std::string& file : setup.configFiles) {
        if (!FcConfigParseAndLoad(config, fcText(file.c_str()), FcTrue))
            systemLog("FreeTypeFontSource: the fontconfig file %s cannot be read; its rules are left out",
                      file.c_str());
    }
    if (!FcConfigBuildFonts(config))
        systemLog("FreeTypeFontSource: fontconfig cannot list the system's fonts");
    for (const std::string& file : setup.fontFiles) {
        if (!FcConfigAppFontAddFile(config, fcText(file.c_str())))
            systemLog("FreeTypeFontSource: the font file %s cannot be added", file.c_str());
    }
    return config;
}

// The configuration prepareConfiguration's work builds, and the one source that takes it.
struct PreparedConfiguration {
    std::mutex mutex;
    std::condition_variable built;
    bool promised = false;
    bool ready = false;
    bool taken = false;
    FreeTypeFontSource::Setup setup;
    FcConfig* config = nullptr;
};

PreparedConfiguration& preparedConfiguration() {
    static auto* prepared = new PreparedConfiguration;  // its worker may still run at exit
    return *prepared;
}

bool sameSetup(const FreeTypeFontSource::Setup& a, const FreeTypeFontSource::Setup& b) {
    return a.systemFonts == b.systemFonts && a.configFiles == b.configFiles && a.fontFiles == b.fontFiles;
}

// The prepared configuration for `setup`, waiting for it: true with it (null when it could not
// be read) when one was promised for an equal setup and is not taken yet.
bool takePreparedConfiguration(const FreeTypeFontSource::Setup& setup, FcConfig*& config) {
    PreparedConfiguration& prepared = preparedConfiguration();
    std::unique_lock<std::mutex> lock(prepared.mutex);
    if (!prepared.promised || prepared.taken || !sameSetup(prepared.setup, setup))
        return false;
    prepared.built.wait(lock, [&] { return prepared.ready; });
    prepared.taken = true;
    config = prepared.config;
    return true;
}

}  // namespace

std::function<void()> FreeTypeFontSource::prepareConfiguration(const Setup& setup) {
    PreparedConfiguration& prepared = preparedConfiguration();
    std::lock_guard<std::mutex> lock(prepared.mutex);
    if (prepared.promised)
        return {};
    prepared.promised = true;
    prepared.setup = setup;
    // The setup is not written again: the work reads it without the lock.
    return [] {
        PreparedConfiguration& target = preparedConfiguration();
        FcConfig* config = buildConfiguration(target.setup);
        std::lock_guard<std::mutex> done(target.mutex);
        target.config = config;
        target.ready = true;
        target.built.notify_all();
    };
}

struct FreeTypeFontSource::State {
    std::shared_ptr<FreeTypeLibrary> library;
    Setup setup;
    FcConfig* config = nullptr;
    bool configTried = false;
    // Every face handed out, by file and face index, while anyone holds it.
    std::map<std::pair<std::string, long>, std::weak_ptr<FreeTypeFace>> faces;
    std::unordered_map<std::string, std::shared_ptr<FontFace>> matches;  // family list, then '\0' and the weight
    std::unordered_map<uint64_t, std::shared_ptr<FontFace>> fallbacks;   // code point << 1 | bold
    std::shared_ptr<FontFace> chinese[2];                                // the last Chinese fallback, regular and bold

    ~State() {
        // Faces may outlive the source; the configuration goes with it.
        if (config)
            FcConfigDestroy(config);
    }

    std::shared_ptr<FontFace> face(const std::string& path, long index) {
        auto key = std::make_pair(path, index);
        auto known = faces.find(key);
        if (known != faces.end()) {
            if (std::shared_ptr<FreeTypeFace> alive = known->second.lock())
                return alive;
        }
        std::shared_ptr<FreeTypeFace> made = FreeTypeFace::load(library, path, index);
        if (!made)
            return nullptr;
        // Forget faces nobody holds any more before remembering one more.
        for (auto entry = faces.begin(); entry != faces.end();)
            entry = entry->second.expired() ? faces.erase(entry) : std::next(entry);
        faces[key] = made;
        return made;
    }

    // The configuration, read on first need (or taken from a start's worker that read it
    // ahead): reading the system's takes tens of milliseconds, which a start that draws no text
    // should not wait for. Null when it cannot be read.
    FcConfig* configuration() {
        if (configTried)
            return config;
        configTried = true;
        if (!takePreparedConfiguration(setup, config))
            config = buildConfiguration(setup);
        return config;
    }

    // The face of a fontconfig font pattern (its file and face index).
    std::shared_ptr<FontFace> faceOf(FcPattern* font) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
            return nullptr;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        return face(reinterpret_cast<const char*>(file), index);
    }
};

std::unique_ptr<FreeTypeFontSource> FreeTypeFontSource::create(const Setup& setup) {
    auto state = std::make_unique<State>();
    state->library = std::make_shared<FreeTypeLibrary>();
    FT_Error error = FT_Init_FreeType(&state->library->library);
    if (error) {
        state->library->library = nullptr;
        systemLog("FreeTypeFontSource: FreeType cannot start: %s", freeTypeErrorText(error).c_str());
        return nullptr;
    }
    state->setup = setup;
    return std::unique_ptr<FreeTypeFontSource>(new FreeTypeFontSource(std::move(state)));
}

FreeTypeFontSource::FreeTypeFontSource(std::unique_ptr<State> made) : state(std::move(made)) {}

FreeTypeFontSource::~FreeTypeFontSource() = default;

std::shared_ptr<FontFace> FreeTypeFontSource::loadFile(const std::string& path) {
    return state->face(path, 0);
}

std::shared_ptr<FontFace> FreeTypeFontSource::loadFace(const std::string& path, int index) {
    return index < 0 ? nullptr : state->face(path, index);
}

std::shared_ptr<FontFace> FreeTypeFontSource::match(std::string_view families, bool bold) {
    std::string memoKey(families);
    memoKey += '\0';
    memoKey += bold ? '1' : '0';
    auto known = state->matches.find(memoKey);
    if (known != state->matches.end())
        return known->second;

    FcConfig* config = state->configuration();
    if (!config)
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& name : parseFamilyList(families))
        FcPatternAddString(pattern, FC_FAMILY, fcText(name.c_str()));
    requestPattern(config, pattern, bold);
    FcResult result = FcResultNoMatch;
    std::shared_ptr<FontFace> found;
    if (FcPattern* best = FcFontMatch(config, pattern, &result)) {
        found = state->faceOf(best);
        FcPatternDestroy(best);
    }
    if (!found) {
        // The best font's file could not be read: the next one fontconfig ranks that can.
        if (FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && !found; ++i)
                found = state->faceOf(sorted->fonts[i]);
            FcFontSetDestroy(sorted);
        }
    }
    FcPatternDestroy(pattern);
    if (!found)
        systemLog("FreeTypeFontSource: no font at all for \"%s\"", memoKey.c_str());
    if (state->matches.size() >= kMaxMatches)
        state->matches.clear();
    state->matches.emplace(std::move(memoKey), found);
    return found;
}

std::shared_ptr<FontFace> FreeTypeFontSource::fallback(char32_t codePoint, bool bold) {
    uint64_t memoKey = uint64_t(codePoint) << 1 | (bold ? 1 : 0);
    auto known = state->fallbacks.find(memoKey);
    if (known != state->fallbacks.end())
        return known->second;

    bool chinese = wantsChineseForms(codePoint);
    std::shared_ptr<FontFace> found;
    // The face found for one Chinese character is the one fontconfig ranks first for every
    // other it has: the character set comes first in its ranking, then the family and language.
    std::shared_ptr<FontFace>& lastChinese = state->chinese[bold ? 1 : 0];
    FcConfig* config = state->configuration();
    if (chinese && lastChinese && lastChinese->covers(codePoint)) {
        found = lastChinese;
    } else if (config) {
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* characters = FcCharSetCreate();
        FcCharSetAddChar(characters, FcChar32(codePoint));
        FcPatternAddCharSet(pattern, FC_CHARSET, characters);
        FcCharSetDestroy(characters);
        if (chinese)
            FcPatternAddString(pattern, FC_LANG, fcText("zh-cn"));
        requestPattern(config, pattern, bold);
        FcResult result = FcResultNoMatch;
        if (FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && !found; ++i) {
                FcCharSet* has = nullptr;
                if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !has ||
                    !FcCharSetHasChar(has, FcChar32(codePoint)))
                    continue;
                std::shared_ptr<FontFace> face = state->faceOf(sorted->fonts[i]);
                if (face && face->covers(codePoint))
                    found = std::move(face);
            }
            FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(pattern);
        if (chinese && found)
            lastChinese = found;
    }
    if (state->fallbacks.size() >= kMaxFallbacks)
        state->fallbacks.clear();
    state->fallbacks.emplace(memoKey, found);
    return found;
}

}  // namespace velmo::platform
