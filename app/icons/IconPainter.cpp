/*
 * Parses a JSON icon table, checks each row and renders it to a PNG in the given folder, stopping
 * at the first bad row with a message naming that row and, for a shape error, the shape counted
 * from 1. paintIconTable checks the name, its uniqueness, size, scale and shape list before it
 * makes a renderer. drawShape then paints each shape in order onto one context, reading typed
 * fields through the numbers, colour and member helpers. The context is destroyed before writePNG
 * is called on the renderer.
 */
#include "app/icons/IconPainter.h"

#include <cmath>
#include <set>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILayoutRegistry.h"

namespace velmo::app {

using platform::CGRect;
using platform::UIColor;
using platform::Value;

namespace {

// Fills out with exactly count finite numbers from an array Value. A null value, a non-array, a
// wrong length or any NaN or infinity gives false, and out may already be partly written.
bool numbers(const Value* value, size_t count, float* out) {
    const Value::Array* items = value ? value->array() : nullptr;
    if (!items || items->size() != count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!(*items)[i].isNumber() || !std::isfinite((*items)[i].asDouble()))
            return false;
        out[i] = float((*items)[i].asDouble());
    }
    return true;
}

// The layout files' colour form: "#RRGGBB", "#RRGGBBAA" (or [r, g, b, a]).
bool colour(const Value* value, UIColor& out) { return value && platform::layoutColor(*value, out); }

// Returns null for a non-dictionary or an absent key, so callers can pass the result straight to
// numbers or colour without checking the type first.
const Value* member(const Value& object, const char* key) {
    const Value::Dictionary* fields = object.dictionary();
    if (!fields)
        return nullptr;
    auto it = fields->find(key);
    return it == fields->end() ? nullptr : &it->second;
}

// Takes 5 to 100 characters ending in ".png" and not starting with a dot, made only of letters,
// digits, '_', '-', '.' and '@', so no '/' can enter the joined output path; "a.png" passes,
// ".png" fails.
bool plainPngName(const std::string& name) {
    if (name.size() < 5 || name.size() > 100 || name.compare(name.size() - 4, 4, ".png") != 0 || name[0] == '.')
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != '@')
            return false;
    return true;
}

// Draws one shape; the reason it cannot, or empty.
std::string drawShape(const Value& shape, platform::UIGraphicsContext& context) {
    float r[4];
    UIColor fill, stroke;
    // colour gives false both for an absent field and for a malformed one; painted tells the two
    // apart by asking member again.
    bool fills = colour(member(shape, "fill"), fill);
    bool strokes = colour(member(shape, "stroke"), stroke);
    float width = 1;
    // Width defaults to 1 and must be in (0, 100]; writing the test as !(x > 0) also rejects NaN.
    if (const Value* w = member(shape, "width")) {
        if (!w->isNumber() || !(w->asDouble() > 0) || w->asDouble() > 100)
            return "a width is a number above 0";
        width = float(w->asDouble());
    }
    // Gives an empty string when the colours are usable, otherwise the first problem: a malformed
    // fill, then a malformed stroke, then neither present. It is called only after the geometry
    // checks, so geometry errors are reported first.
    auto painted = [&] {
        return member(shape, "fill") && !fills   ? "a fill is \"#RRGGBB\" or \"#RRGGBBAA\""
               : member(shape, "stroke") && !strokes ? "a stroke is \"#RRGGBB\" or \"#RRGGBBAA\""
               : !fills && !strokes                  ? "a shape wants a fill or a stroke"
                                                     : "";
    };
    // A text shape also carries "rect", so rect is a plain rectangle only when "text" is absent.
    // The branches are tried in order, so a shape with several shape keys takes the first that
    // matches.
    if (member(shape, "rect") && !member(shape, "text")) {
        if (!numbers(member(shape, "rect"), 4, r))
            return "a rect is [x, y, width, height]";
        if (std::string why = painted(); !why.empty())
            return why;
        CGRect box = platform::CGRectMake(r[0], r[1], r[2], r[3]);
        if (fills)
            context.fillRect(box, fill);
        if (strokes)
            context.strokeRect(box, stroke, width);
        return {};
    }
    if (member(shape, "roundRect") || member(shape, "circle")) {
        bool circle = member(shape, "circle") != nullptr;
        float radius = 0;
        if (circle) {
            // A circle is drawn as its bounding square with the radius as corner radius: [10, 10,
            // 4] becomes x 6, y 6, 8 by 8.
            if (!numbers(member(shape, "circle"), 3, r) || r[2] <= 0)
                return "a circle is [centre x, centre y, radius above 0]";
            radius = r[2];
            r[0] -= radius, r[1] -= radius, r[2] = r[3] = 2 * radius;
        } else {
            const Value* corner = member(shape, "radius");
            if (!numbers(member(shape, "roundRect"), 4, r) || !corner || !corner->isNumber() || corner->asDouble() < 0)
                return "a roundRect is [x, y, width, height] with a radius of 0 or more";
            radius = float(corner->asDouble());
        }
        if (std::string why = painted(); !why.empty())
            return why;
        CGRect box = platform::CGRectMake(r[0], r[1], r[2], r[3]);
        if (fills)
            context.fillRoundedRect(box, radius, fill);
        if (strokes)
            context.strokeRoundedRect(box, radius, stroke, width);
        return {};
    }
    if (member(shape, "line")) {
        if (!numbers(member(shape, "line"), 4, r))
            return "a line is [x1, y1, x2, y2]";
        // A line is drawn with the stroke colour only; painted is not consulted, so "fill" is
        // never checked here.
        if (!strokes)
            return "a line wants a stroke colour";
        // A thin rectangle along the line, its ends squared.
        float length = std::hypot(r[2] - r[0], r[3] - r[1]);
        // Restoring the saved state afterwards keeps this translation and rotation away from later
        // shapes.
        context.saveGState();
        context.translateBy(r[0], r[1]);
        context.rotateBy(std::atan2(r[3] - r[1], r[2] - r[0]));
        // In the rotated frame the line runs along x from 0 to length, and the rectangle reaches
        // width/2 past each end. For [15, 4, 7, 12] with width 2, length is hypot(8, 8) ≈ 11.31,
        // so the rectangle is about 13.31 by 2.
        context.fillRect(platform::CGRectMake(-width / 2, -width / 2, length + width, width), stroke);
        context.restoreGState();
        return {};
    }
    if (const Value* text = member(shape, "text")) {
        UIColor color;
        const Value* size = member(shape, "size");
        if (!text->string() || text->string()->empty() || !numbers(member(shape, "rect"), 4, r) ||
            !colour(member(shape, "color"), color) || !size || !size->isNumber() || !(size->asDouble() > 0))
            return "a text wants \"text\", \"rect\" [x, y, width, height], \"size\" and \"color\"";
        platform::UITextAttributes look;
        bool bold = member(shape, "bold") && member(shape, "bold")->asBool();
        look.font = platform::UIFont::systemFontOfSize(float(size->asDouble()),
                                                      bold ? platform::UIFontWeight::Bold : platform::UIFontWeight::Regular);
        look.color = color;
        look.alignment = platform::NSTextAlignment::Center;
        CGRect box = platform::CGRectMake(r[0], r[1], r[2], r[3]);
        // Centred down the box as well as across.
        float height = platform::boundingSizeOfText(*text->string(), box.size.width, look).height;
        box.origin.y += (box.size.height - height) / 2;
        box.size.height = height;
        context.drawText(*text->string(), box, look);
        return {};
    }
    return "an unknown shape (rect, roundRect, circle, line or text)";
}

}  // namespace

// Rows are checked and drawn one at a time, so the files of earlier rows stay written when a later
// row fails.
bool paintIconTable(const std::string& tableJson, const std::string& folder, std::string& error) {
    Value table;
    std::string reason;
    if (!Value::fromJson(tableJson, table, &reason) || !table.array()) {
        error = "the icon table is not a JSON array of rows" + (reason.empty() ? "" : ": " + reason);
        return false;
    }
    std::set<std::string> names;
    const Value::Array& rows = *table.array();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Value& row = rows[i];
        const Value* nameValue = member(row, "name");
        // A missing or non-string name becomes empty, which plainPngName rejects; an empty name is
        // also left out of the location label.
        std::string name = nameValue && nameValue->string() ? *nameValue->string() : "";
        std::string where = "icon table row " + std::to_string(i + 1) + (name.empty() ? "" : " (" + name + ")");
        float size[2];
        const Value* scaleValue = member(row, "scale");
        const Value* shapes = member(row, "shapes");
        // The scale defaults to 2 only when "scale" is absent; a present non-number is refused
        // below instead of falling back to the default.
        float scale = scaleValue && scaleValue->isNumber() ? float(scaleValue->asDouble()) : 2;
        if (!plainPngName(name)) {
            error = where + ": \"name\" is a plain file name ending in .png";
            return false;
        }
        if (!names.insert(name).second) {
            error = where + ": the name is used by an earlier row";
            return false;
        }
        // numbers also catches an absent size or one that is not two numbers.
        if (!numbers(member(row, "size"), 2, size) || size[0] < 1 || size[1] < 1 || size[0] > 1024 || size[1] > 1024) {
            error = where + ": \"size\" is [width, height] in points, 1 to 1024";
            return false;
        }
        if ((scaleValue && !scaleValue->isNumber()) || !(scale == 1 || scale == 2 || scale == 3)) {
            error = where + ": \"scale\" is 1, 2 or 3";
            return false;
        }
        // Only names for which scaleOfFileName gives 1 pass, because the scale suffix is added to
        // the file name below.
        if (platform::UIImage::scaleOfFileName(name) != 1) {
            error = where + ": the name carries no scale (\"scale\" gives it to the file)";
            return false;
        }
        if (!shapes || !shapes->array() || shapes->array()->empty()) {
            error = where + ": \"shapes\" is a list of at least one shape";
            return false;
        }
        std::unique_ptr<platform::UIGraphicsImageRenderer> renderer =
            platform::UIGraphicsImageRenderer::make(platform::CGSize{size[0], size[1]}, scale);
        if (!renderer) {
            error = where + ": no picture of that size can be made";
            return false;
        }
        {
            // The context lives only inside this block, so it is gone before writePNG is called on
            // the renderer.
            std::unique_ptr<platform::UIGraphicsContext> context = renderer->makeContext();
            for (size_t k = 0; k < shapes->array()->size(); ++k) {
                std::string why = drawShape((*shapes->array())[k], *context);
                if (!why.empty()) {
                    error = where + ", shape " + std::to_string(k + 1) + ": " + why;
                    return false;
                }
            }
        }
        // The file carries the scale in its name, as a look-up of the plain name finds it.
        std::string file = scale == 1 ? name : name.substr(0, name.size() - 4) + "@" + std::to_string(int(scale)) + "x.png";
        if (!renderer->writePNG(folder + "/" + file)) {
            error = where + ": the file could not be written in " + folder;
            return false;
        }
    }
    return true;
}

}  // namespace velmo::app
