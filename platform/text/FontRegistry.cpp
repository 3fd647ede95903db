/*
 * Keeps the font files the game registered, counted by path, and answers family look-ups from them
 * before asking the owned source. registerFile, unregisterFile and registrations add, drop and
 * report counts on one list kept oldest first. find parses the family list, matches each name
 * against that list newest first, and falls through to the source's match. The source must be
 * non-null, which the constructor asserts.
 */
#include "platform/text/FontRegistry.h"

#include <algorithm>
#include <cassert>

namespace velmo::platform {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Setting bit 0x20 maps 'A'..'Z' to 'a'..'z'; every other byte, UTF-8 ones included, passes
// unchanged, so non-ASCII names must match byte for byte.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
}

}  // namespace

bool sameFontName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::vector<std::string> parseFamilyList(std::string_view families) {
    std::vector<std::string> names;
    size_t i = 0;
    while (i < families.size()) {
        // Leading blanks and runs of commas are skipped here, so ",,Arial" yields only "Arial".
        while (i < families.size() && (isBlank(families[i]) || families[i] == ','))
            ++i;
        if (i == families.size())
            break;
        std::string name;
        char quote = families[i];
        if (quote == '"' || quote == '\'') {
            size_t close = families.find(quote, i + 1);
            size_t end = close == std::string_view::npos ? families.size() : close;
            name = families.substr(i + 1, end - i - 1);
            // With `"Foo" bar, X`, the name is "Foo" and i lands on the comma, which the next pass
            // skips. With an unclosed quote, end is the size and find returns npos.
            i = families.find(',', end);  // anything between the closing quote and the comma is dropped
            if (i == std::string_view::npos)
                i = families.size();
        } else {
            // Set only by a blank that follows text, and spent by the next non-blank, so "  Songti
            // \t SC  " yields "Songti SC" and trailing blanks add nothing.
            bool pendingBlank = false;
            for (; i < families.size() && families[i] != ','; ++i) {
                if (isBlank(families[i])) {
                    pendingBlank = !name.empty();
                    continue;
                }
                if (pendingBlank)
                    name += ' ';
                pendingBlank = false;
                name += families[i];
            }
        }
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

FontRegistry::FontRegistry(std::unique_ptr<FontSource> fontSource) : source(std::move(fontSource)) {
    assert(source);
}

std::shared_ptr<FontFace> FontRegistry::registerFile(const std::string& path) {
    for (Registration& entry : registered) {
        if (entry.path == path) {
            ++entry.count;
            return entry.face;
        }
    }
    // A failed load registers nothing, so a later call for the same path tries the load again.
    std::shared_ptr<FontFace> face = source->loadFile(path);
    if (!face)
        return nullptr;
    registered.push_back({path, face, 1});
    return face;
}

bool FontRegistry::unregisterFile(const std::string& path) {
    auto entry = std::find_if(registered.begin(), registered.end(), [&](const Registration& r) { return r.path == path; });
    if (entry == registered.end())
        return false;
    // Erasing drops only the registry's reference; a caller's shared_ptr keeps the face alive.
    if (--entry->count == 0)
        registered.erase(entry);
    return true;
}

size_t FontRegistry::registrations(const std::string& path) const {
    for (const Registration& entry : registered)
        if (entry.path == path)
            return entry.count;
    return 0;
}

std::shared_ptr<FontFace> FontRegistry::find(std::string_view families, bool bold) {
    if (!registered.empty()) {
        for (const std::string& name : parseFamilyList(families)) {
            std::shared_ptr<FontFace> named;
            // Newest first, so the latest registration of a name wins. A face of the asked weight
            // returns at once, and otherwise the newest name match is remembered.
            for (auto entry = registered.rbegin(); entry != registered.rend(); ++entry) {
                const FontFace& face = *entry->face;
                if (!sameFontName(face.postScriptName(), name) && !sameFontName(face.familyName(), name))
                    continue;
                if (face.isBold() == bold)
                    return entry->face;
                if (!named)
                    named = entry->face;
            }
            // A name match of the wrong weight beats every later listed name. For "A, B" with bold
            // asked and only a regular A registered, this returns that A and never looks at B.
            if (named)
                return named;
        }
    }
    // The source gets the whole original list, not only the names left unmatched.
    return source->match(families, bold);
}

}  // namespace velmo::platform
