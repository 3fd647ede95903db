/*
 * Parses the JSON options of one keyboard-bar show into a TextInputConfig and maps a confirm type
 * to its system word. Each parse starts from the defaults and reads only the members it knows. It
 * reads values leniently: a flag may be any JSON type (truthOf), and maxLength may be a number or
 * a text with a leading integer. Numbers outside the int32 range are clamped.
 */
#include "runtime/overlays/TextInputConfig.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstdlib>

#include "platform/foundation/AsciiText.h"
#include "platform/foundation/JsonDocument.h"

namespace velmo {

namespace {

// true, an object or an array, a number other than 0, or "YES"/"TRUE" in any case.
bool truthOf(const rapidjson::Value& value) {
    if (value.IsBool())
        return value.GetBool();
    if (value.IsObject() || value.IsArray())
        return true;
    if (value.IsNumber())
        return value.GetDouble() != 0;
    if (value.IsString()) {
        std::string text(value.GetString(), value.GetStringLength());
        return platform::equalsIgnoringAsciiCase(text, "YES") || platform::equalsIgnoringAsciiCase(text, "TRUE");
    }
    return false;
}

// NaN gives 0 and values at or past the int32 bounds are clamped; anything else is truncated
// toward zero, e.g. 12.9 gives 12, -3.7 gives -3, 1e12 gives INT32_MAX.
int32_t saturatingInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(value);
}

// The leading decimal integer of a text ("12abc" 12, "abc" 0), saturating.
int32_t leadingInteger(const std::string& text) {
    // strtoll skips leading spaces and takes a sign. The conversion to double then lets
    // saturatingInt clamp, e.g. "99999999999" gives INT32_MAX.
    return saturatingInt(double(std::strtoll(text.c_str(), nullptr, 10)));
}

}  // namespace

bool TextInputConfig::parse(const std::string& text, TextInputConfig& config) {
    // Resetting first leaves every absent member at its default, on the early returns as well.
    config = TextInputConfig();
    if (text.empty())
        return false;
    rapidjson::Document doc;
    // Unlike empty text, broken JSON or a non-object still counts as a show, with the defaults.
    if (!platform::parseJsonDocument(text, doc) || !doc.IsObject())
        return true;
    auto member = [&](const char* name) -> const rapidjson::Value* {
        auto it = doc.FindMember(name);
        return it == doc.MemberEnd() ? nullptr : &it->value;
    };
    if (const rapidjson::Value* v = member("defaultValue"); v && v->IsString())
        config.defaultValue.assign(v->GetString(), v->GetStringLength());
    if (const rapidjson::Value* v = member("confirmType"); v && v->IsString()) {
        std::string word(v->GetString(), v->GetStringLength());
        const char* names[] = {"next", "search", "go", "send"};
        // The index plus one matches kNext..kSend, e.g. "SEND" gives 4; a word that matches none
        // leaves kDone.
        for (int32_t i = 0; i < 4; ++i) {
            if (platform::equalsIgnoringAsciiCase(word, names[i]))
                config.confirmType = i + 1;
        }
    }
    // A bool, null or other type leaves -1, so there is no limit.
    if (const rapidjson::Value* v = member("maxLength")) {
        if (v->IsNumber())
            config.maxLength = saturatingInt(v->GetDouble());
        else if (v->IsString())
            config.maxLength = leadingInteger(std::string(v->GetString(), v->GetStringLength()));
    }
    // e.g. "yes" and 2 give true; 0, null and the text "1" give false.
    if (const rapidjson::Value* v = member("confirmHold"))
        config.confirmHold = truthOf(*v);
    if (const rapidjson::Value* v = member("multiple"))
        config.multiple = truthOf(*v);
    return true;
}

const char* confirmWord(int32_t confirmType) {
    switch (confirmType) {
    case TextInputConfig::kNext: return "Next";
    case TextInputConfig::kSearch: return "Search";
    case TextInputConfig::kGo: return "Go";
    case TextInputConfig::kSend: return "Send";
    default: return "Done";
    }
}

}  // namespace velmo
