#include "app/ScriptConsoleView.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/foundation/SystemLog.h"

namespace velmo {

using platform::CGRectMake;
using platform::UIColor;
using platform::Value;

namespace {

constexpr float kTextInset = 15;  // the standard cell's title inset, on both sides
constexpr float kRowPadding = 4;
constexpr const char* kEllipsis = "\xE2\x80\xA6";

const Value* field(const Value& record, std::string_view name) {
    const Value::Dictionary* fields = record.dictionary();
    auto found = fields ? fields->find(name) : Value::Dictionary::const_iterator{};
    return fields && found != fields->end() ? &found->second : nullptr;
}

std::string valueText(const Value* value) {
    if (!value)
        return std::string();
    return value->string() ? *value->string() : value->toJson();
}

// An object the console's encoding described ({"t": kind, ...} in the "o" list): an error as its
// name and message, an array by its length, a boxed value as the value, others by their
// properties.
std::string objectText(const Value& record) {
    int64_t kind = field(record, "t") ? field(record, "t")->asInteger() : -1;
    if (kind == 20)
        return valueText(field(record, "n")) + ": " + valueText(field(record, "m"));
    if (kind == 10)
        return "Array(" + valueText(field(record, "l")) + ")";
    if (const Value* properties = field(record, "p"))
        return properties->toJson();
    if (const Value* value = field(record, "v"))
        return valueText(value);
    return field(record, "n") ? valueText(field(record, "n")) + " {}" : "{}";
}

// One argument as the console encoded it: JSON's own values as they are, `undefined` and the
// other values JSON lacks as {"t": kind, "v": value}, objects as references into `objects`.
std::string argumentText(const Value& value, const Value::Array* objects) {
    if (const std::string* text = value.string())
        return *text;
    const Value* kind = field(value, "t");
    if (!kind)
        return value.toJson();
    if (kind->asInteger() == 0)
        return "undefined";
    if (kind->asInteger() == 6) {
        int64_t index = field(value, "v") ? field(value, "v")->asInteger() : -1;
        return objects && index >= 0 && size_t(index) < objects->size() ? objectText((*objects)[size_t(index)]) : "{...}";
    }
    return field(value, "v") ? valueText(field(value, "v")) : value.toJson();
}

// Cuts at a character boundary, never inside a UTF-8 sequence.
void clip(std::string& text) {
    if (text.size() <= ScriptConsoleView::kMaxLineBytes)
        return;
    size_t end = ScriptConsoleView::kMaxLineBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    text += kEllipsis;
}

}  // namespace

ScriptConsoleView::Line scriptConsoleLine(const std::string& value) {
    ScriptConsoleView::Line line{value, UIColor::whiteColor()};
    Value record;
    const Value::Dictionary* fields = Value::fromJson(value, record) ? record.dictionary() : nullptr;
    auto type = fields ? fields->find("type") : Value::Dictionary::const_iterator{};
    if (fields && type != fields->end() && type->second.string()) {
        const std::string& kind = *type->second.string();
        line.text.clear();
        // The console's arguments come encoded ({"a": [...], "o": [...]}); an error the engine
        // reports comes as a plain list of texts.
        const Value* args = field(record, "args");
        const Value* list = args && args->array() ? args : args ? field(*args, "a") : nullptr;
        const Value* objects = args ? field(*args, "o") : nullptr;
        if (list && list->array()) {
            for (const Value& arg : *list->array()) {
                if (!line.text.empty())
                    line.text += ' ';
                line.text += argumentText(arg, objects ? objects->array() : nullptr);
            }
        }
        auto stack = fields->find("stack");
        if (kind == "error" && stack != fields->end() && stack->second.string() && !stack->second.string()->empty())
            line.text += "\n" + *stack->second.string();
        if (kind == "error")
            line.color = UIColor{1, 0.35f, 0.35f, 1};
        else if (kind == "warn")
            line.color = UIColor{1, 0.8f, 0.2f, 1};
        else if (kind == "debug")
            line.color = UIColor::lightGrayColor();
    }
    clip(line.text);
    return line;
}

ScriptConsoleView::ScriptConsoleView(platform::CGRect frame)
    : UIView(frame), table(std::make_shared<platform::UITableView>(CGRectMake(0, 0, frame.size.width, frame.size.height))) {
    layer().setBackgroundColor(UIColor{0, 0, 0, 0.75f});
    table->setSeparatorStyle(platform::UITableViewCellSeparatorStyle::None);
    table->setDataSource(this);
    table->setTableDelegate(this);
    table->registerClass("line", [] {
        auto cell = std::make_shared<platform::UITableViewCell>("line");
        cell->selectionStyle = platform::UITableViewCellSelectionStyle::None;
        cell->layer().setBackgroundColor(UIColor::clearColor());  // the console's dark shows through
        return cell;
    });
    addSubview(table);
    // The player names this view as the notification's object; another console's lines are not ours.
    const void* self = static_cast<const platform::UIView*>(this);
    observer = platform::NotificationCenter::defaultCenter().addObserver(
        "VelmoJSConsoleEvent", [this, self](const platform::Notification& notification) {
            if (notification.object == self)
                onEvent(notification);
        });
}

ScriptConsoleView::~ScriptConsoleView() {
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    table->setDataSource(nullptr);
    table->setTableDelegate(nullptr);
}

void ScriptConsoleView::onEvent(const platform::Notification& notification) {
    auto op = notification.userInfo.find("op");
    auto value = notification.userInfo.find("value");
    if (op == notification.userInfo.end() || !op->second.string() || *op->second.string() != "addLog" ||
        value == notification.userInfo.end() || !value->second.string()) {
        platform::systemLog("script console: an event without the op \"addLog\" and a text value is dropped: %s",
                            Value(notification.userInfo).toJson().c_str());
        return;
    }
    addLine(*value->second.string());
}

void ScriptConsoleView::addLine(const std::string& value) {
    followingEnd = table->contentOffset().y >= table->maximumContentOffset().y - 1;
    shown.push_back(scriptConsoleLine(value));
    while (shown.size() > kMaxLines)
        shown.pop_front();
    table->reloadData();
    keepOffsetInContent();
}

// After new lines or a new size: at the end while following it, never past the content.
void ScriptConsoleView::keepOffsetInContent() {
    float end = std::max(table->maximumContentOffset().y, table->minimumContentOffset().y);
    if (followingEnd || table->contentOffset().y > end)
        table->setContentOffset(platform::CGPoint{0, end});
}

void ScriptConsoleView::layoutSubviews() {
    // Lines that came while the console had no size yet are measured again at this one.
    table->setFrame(bounds());
    table->layoutIfNeeded();
    keepOffsetInContent();
}

platform::UITextAttributes ScriptConsoleView::attributesOf(const Line& line) const {
    platform::UITextAttributes attributes;
    attributes.font = platform::UIFont::systemFontOfSize(kFontSize);
    attributes.color = line.color;
    attributes.numberOfLines = 0;
    return attributes;
}

int ScriptConsoleView::numberOfRowsInSection(platform::UITableView&, int) {
    return int(shown.size());
}

std::shared_ptr<platform::UITableViewCell> ScriptConsoleView::cellForRowAtIndexPath(platform::UITableView& list,
                                                                                    platform::NSIndexPath path) {
    auto cell = list.dequeueReusableCellWithIdentifier("line", path);
    const Line& line = shown[size_t(path.row)];
    platform::UILabel& label = cell->textLabel();
    platform::UITextAttributes attributes = attributesOf(line);
    label.setFont(attributes.font);
    label.setTextColor(attributes.color);
    label.setNumberOfLines(0);
    label.setText(line.text);
    return cell;
}

float ScriptConsoleView::heightForRowAtIndexPath(platform::UITableView& list, platform::NSIndexPath path) {
    // Each line is measured once per width: a reload for a new line measures only that one.
    float width = list.bounds().size.width;
    if (width != measuredWidth) {
        measuredWidth = width;
        for (Line& line : shown)
            line.height = -1;
    }
    Line& line = shown[size_t(path.row)];
    if (line.height < 0) {
        float textWidth = std::max(1.0f, width - 2 * kTextInset);
        line.height = std::ceil(platform::boundingSizeOfText(line.text, textWidth, attributesOf(line)).height) + kRowPadding;
    }
    return line.height;
}

}  // namespace velmo
