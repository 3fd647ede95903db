// Character references: numeric ones with the standard's replacement table, named ones by the
// longest match against the generated table of names.

#include <algorithm>
#include <iterator>

#include "runtime/html/HtmlInput.h"
#include "runtime/html/HtmlParser.h"

namespace velmo {

namespace {

// nameLength bytes starting at nameOffset in kNamedReferenceNames form the name. first and second
// are the two code points handed back to the caller unchanged.
struct NamedReference {
    uint16_t nameOffset;
    uint8_t nameLength;
    int32_t first;
    int32_t second;
};

#include "runtime/html/HtmlNamedReferences.inc"

// The numeric references the standard replaces (NUL, CR, and the C1 range read as windows-1252);
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for themselves.
struct NumericReplacement {
    int32_t from;
    int32_t to;
};

constexpr NumericReplacement kNumericReplacements[] = {
    {0x00, 0xFFFD}, {0x0D, 0x000D}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192},
    {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
    {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F},
    {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
    {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178},
};
// The count is pinned at 34: NUL, CR and the 32 values 0x80–0x9F. Adding or dropping a row fails
// the build.
static_assert(std::size(kNumericReplacements) == 34);

// This is one past the largest code point. Digit accumulation saturates here, so a long digit run
// cannot overflow int32_t. For example, "&#99999999999;" yields 0x110000 and is then replaced.
constexpr int32_t kOutOfRange = 0x110000;

bool isDisallowedReference(int32_t c) {
    // `(c & 0xFFFE) == 0xFFFE` matches the last two code points of every plane, such as 0xFFFE,
    // 0x1FFFF and 0x10FFFF.
    return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) ||
           (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// `c | 0x20` folds ASCII upper case to lower case, so 'F' (0x46) becomes 'f' and yields 15. Any
// non-digit for the base, including -1 at the end of input, yields -1.
int digitValue(int32_t c, int base) {
    if (html_is_ascii_digit(c))
        return c - '0';
    if (base == 16) {
        int lower = c | 0x20;
        if (lower >= 'a' && lower <= 'f')
            return lower - 'a' + 10;
    }
    return -1;
}

bool isAsciiAlphanumeric(int c) {
    return html_is_ascii_alpha(c) || html_is_ascii_digit(c);
}

// Errors of character references stand at the "&", where the iterator's mark is.
HtmlParseError* addReferenceError(HtmlParser* parser, const HtmlInputIterator* it, HtmlErrorType type) {
    // html_add_error may return null, which is why every caller checks the result before filling
    // in the record.
    HtmlParseError* error = html_add_error(parser);
    if (error) {
        error->type = type;
        error->position = it->markPosition;
        error->inputPointer = it->mark;
    }
    return error;
}

const char* nameOf(const NamedReference& reference) {
    return kNamedReferenceNames + reference.nameOffset;
}

// Entered with the iterator on "#". When no digit follows, the iterator is reset to the mark at
// the "&" and no code point is produced.
HtmlCharRefResult consumeNumericRef(HtmlParser* parser, HtmlInputIterator* it) {
    html_input_next(it);  // past "#"
    int base = 10;
    if (it->currentCodePoint == 'x' || it->currentCodePoint == 'X') {
        base = 16;
        html_input_next(it);
    }
    if (digitValue(it->currentCodePoint, base) < 0) {
        addReferenceError(parser, it, HtmlErrorNumericCharRefNoDigits);
        html_input_reset(it);
        return {false, -1, -1};
    }
    int32_t value = 0;
    // The accumulation is done in 64 bits and capped at each step, so once the value reaches
    // kOutOfRange it stays there.
    for (int digit; (digit = digitValue(it->currentCodePoint, base)) >= 0; html_input_next(it))
        value = std::min<int64_t>(static_cast<int64_t>(value) * base + digit, kOutOfRange);

    bool status = true;
    // A missing semicolon still produces the code point; only the status turns false.
    if (it->currentCodePoint == ';') {
        html_input_next(it);
    } else {
        if (HtmlParseError* error = addReferenceError(parser, it, HtmlErrorNumericCharRefWithoutSemicolon))
            error->v.codePoint = static_cast<uint64_t>(value);
        status = false;
    }

    int32_t first = value;
    bool invalid = true;
    // The table is checked first, so 0x00 and C1 values take their listed replacement, yet
    // `invalid` stays true and they still report an error. Example: 0x41 misses the table and the
    // range checks, so isDisallowedReference returns false and no error is reported. A surrogate
    // such as 0xD800 becomes 0xFFFD with an error. A disallowed value such as 0x01 keeps its value
    // and reports an error.
    auto replacement = std::find_if(std::begin(kNumericReplacements), std::end(kNumericReplacements),
                                    [value](const NumericReplacement& r) { return r.from == value; });
    if (replacement != std::end(kNumericReplacements))
        first = replacement->to;
    else if (value >= kOutOfRange || (value >= 0xD800 && value <= 0xDFFF))
        first = 0xFFFD;
    else
        invalid = isDisallowedReference(value);
    if (invalid) {
        if (HtmlParseError* error = addReferenceError(parser, it, HtmlErrorNumericCharRefInvalid))
            error->v.codePoint = static_cast<uint64_t>(value);
        status = false;
    }
    return {status, first, -1};
}

}  // namespace

// The table must be sorted bytewise with a prefix before its extensions. At each k, a name of
// length exactly k is a full prefix of the text, so it becomes `best` and the range steps past it.
// Example: with names "ab" and "abc" and text "abx", "ab" is recorded at k=2, and the search for
// 'x' then empties the range. The result is 2, the longest prefix matched. When nothing matches it
// returns 0 and leaves *first and *second untouched.
size_t html_match_named_reference(const char* text, size_t length, int32_t* first, int32_t* second) {
    // The range [lo, hi) holds the names that share the first k bytes with the text; the one
    // exactly k bytes long, if any, sorts first in it.
    const NamedReference* lo = kNamedReferences;
    const NamedReference* hi = kNamedReferences + kNamedReferenceCount;
    const NamedReference* best = nullptr;
    // The search never reads past the text's end, nor past the longest name.
    size_t limit = std::min(length, kNamedReferenceLongestName);
    for (size_t k = 0;; ++k) {
        if (lo->nameLength == k) {
            best = lo;
            if (++lo == hi)
                break;
        }
        if (k == limit)
            break;
        unsigned char c = static_cast<unsigned char>(text[k]);
        lo = std::lower_bound(lo, hi, c, [k](const NamedReference& r, unsigned char value) {
            return static_cast<unsigned char>(nameOf(r)[k]) < value;
        });
        hi = std::upper_bound(lo, hi, c, [k](unsigned char value, const NamedReference& r) {
            return value < static_cast<unsigned char>(nameOf(r)[k]);
        });
        if (lo == hi)
            break;
    }
    if (!best)
        return 0;
    *first = best->first;
    *second = best->second;
    return best->nameLength;
}

HtmlCharRefResult html_consume_named_ref(HtmlParser* parser, HtmlInputIterator* it, bool inAttribute) {
    // `start` is just past the "&", so the match is taken from the reference name itself.
    const char* start = it->current;
    size_t available = static_cast<size_t>(it->end - start);
    int32_t first = -1, second = -1;
    size_t matched = html_match_named_reference(start, available, &first, &second);
    if (matched) {
        if (start[matched - 1] == ';') {
            html_input_consume_match(it, start, matched, true);
            return {true, first, second};
        }
        // In an attribute, a match without ";" that is followed by "=" or an alphanumeric is left
        // as literal text, with no error. Example: a name "ab" matched in "abx=1" is followed by
        // 'x', so the iterator resets. A match at the very end of the input skips this check and
        // is consumed with an error.
        if (inAttribute && matched < available) {
            char next = start[matched];
            if (next == '=' || isAsciiAlphanumeric(static_cast<unsigned char>(next))) {
                html_input_reset(it);
                return {true, -1, -1};
            }
        }
        if (HtmlParseError* error = addReferenceError(parser, it, HtmlErrorNamedCharRefWithoutSemicolon))
            error->v.text = HtmlStringPiece{start, matched};
        html_input_consume_match(it, start, matched, true);
        return {false, first, second};
    }
    // On no match, an error is reported only for an alphanumeric run closed by ";". "&;" and an
    // unterminated run pass silently, and the input is reset in every case.
    size_t run = 0;
    while (run < available && isAsciiAlphanumeric(static_cast<unsigned char>(start[run])))
        ++run;
    bool status = true;
    if (run > 0 && run < available && start[run] == ';') {
        if (HtmlParseError* error = addReferenceError(parser, it, HtmlErrorNamedCharRefInvalid))
            error->v.text = HtmlStringPiece{start, run};
        status = false;
    }
    html_input_reset(it);
    return {status, -1, -1};
}

HtmlCharRefResult html_consume_char_ref(HtmlParser* parser, HtmlInputIterator* it, int additionalAllowed,
                                        bool inAttribute) {
    // The mark at "&" is where resets return to and where every reference error points.
    html_input_mark(it);
    html_input_next(it);  // past "&"
    int32_t c = it->currentCodePoint;
    // A character that cannot start a reference, the caller's `additionalAllowed`, or -1 at the
    // end of input leaves the "&" unconsumed and produces no code points.
    if (c == additionalAllowed || c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '<' || c == '&' || c == -1) {
        html_input_reset(it);
        return {true, -1, -1};
    }
    if (c == '#')
        return consumeNumericRef(parser, it);
    return html_consume_named_ref(parser, it, inAttribute);
}

}  // namespace velmo
