#pragma once
// Stands for NSAttributedString as the SDK's labels and buttons use it: a text with runs that set
// their own font, foreground colour or a single strikethrough line. Whatever a run leaves unset
// comes from the label (its font and text colour). Ranges are in UTF-8 bytes of the text, cut to
// its length and widened to whole characters; where runs overlap, the later one's settings win.
// Paragraph styles, links, shadows and the other attributes are left out: no screen needs them.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace velmo::platform {

struct NSTextRunAttributes {
    std::optional<UIFont> font;
    std::optional<UIColor> foregroundColor;
    bool strikethrough = false;  // NSUnderlineStyleSingle as the strikethrough style
    // A text-backed run: what stands for the run's characters in the plain text (an emoji picture
    // backed by its code text, say). Such a run goes whole when an edit touches it.
    std::optional<std::string> backingText;
    bool operator==(const NSTextRunAttributes&) const = default;
};

struct NSAttributedRun {
    size_t location = 0;
    size_t length = 0;
    NSTextRunAttributes attributes;
    bool operator==(const NSAttributedRun&) const = default;
};

class NSAttributedString {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string text) : text(std::move(text)) {}
    NSAttributedString(std::string text, const NSTextRunAttributes& attributes) : text(std::move(text)) {
        addAttributes(attributes, 0, this->text.size());
    }

    const std::string& string() const { return text; }
    size_t length() const { return text.size(); }
    const std::vector<NSAttributedRun>& runs() const { return attributeRuns; }

    // Sets the attributes over the range (cut to the text, widened to whole UTF-8 characters);
    // an empty range sets nothing.
    void addAttributes(const NSTextRunAttributes& attributes, size_t location, size_t length);
    // The text with each text-backed run's characters replaced by its backing text.
    std::string plainText() const;
    // The text changed: `removed` bytes at `location` gave way to `inserted` bytes. Runs after the
    // change move with it, runs inside it go, and a text-backed run it touches goes whole (the
    // run's other characters keep no meaning alone).
    void replaceCharacters(size_t location, size_t removed, std::string_view inserted);

    bool operator==(const NSAttributedString&) const = default;

private:
    std::string text;
    std::vector<NSAttributedRun> attributeRuns;
};

}  // namespace velmo::platform
