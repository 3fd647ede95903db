/*
 * Builds the emoji keyboard from the list a registered provider returns: one key per item on a
 * paging scroll view, a delete key on each page, one dot per page and a send key below. The
 * constructor makes the keys once, and layoutSubviews only places them, deriving every frame from
 * the width. The pager's scroll callbacks and each layout recolour the dots from the current
 * offset. Key taps reach the delegate through tellEmoji, tellDelete and tellSend. Keys on the
 * pages pass their touches to the pager, so a flick that starts on a key still pages.
 */
#include "platform/uikit/UIEmojiKeyboard.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {
namespace {

// The registry is a function-local static, so it exists at the first registration. The static bool
// makes the reset hook, which empties the registry, be added only once, on first use.
std::map<std::string, UIEmojiKeyboard::Provider>& providers() {
    static std::map<std::string, UIEmojiKeyboard::Provider> registered;
    static const bool reset = ProcessReset::add([] { registered.clear(); });
    (void)reset;
    return registered;
}

constexpr UIColor kBackground = UIColor::colorWithWhite(245.0f / 255);
constexpr UIColor kDotOn = UIColor::colorWithWhite(120.0f / 255);
constexpr UIColor kDotOff = UIColor::colorWithWhite(200.0f / 255);
// The dot's diameter and the space between two dots, in points.
constexpr float kDot = 6;
constexpr float kDotGap = 8;

// A key on the pages: its touches also reach the pager, so that a flick that starts on a key
// pages, and a touch the pager took as a drag sends no action.
class PagerKey : public UIButton {
public:
    // The key holds the pager by reference and does not keep it alive.
    explicit PagerKey(UIScrollView& pager) : pager(pager) {}
    void touchesBegan(const UITouchSet& touches) override {
        // Each new touch starts as a possible tap, so an earlier touch's drag does not silence
        // this one.
        dragged = false;
        UIButton::touchesBegan(touches);
        pager.touchesBegan(touches);
    }
    void touchesMoved(const UITouchSet& touches) override {
        pager.touchesMoved(touches);
        // The first move in which the pager reports a drag cancels the button's touch once, ending
        // its highlight so that no action is sent. Later moves only feed the pager.
        if (pager.isDragging() && !dragged) {
            dragged = true;
            UIButton::touchesCancelled(touches);
        }
    }
    void touchesEnded(const UITouchSet& touches) override {
        // Taken before the pager hears the end, whose handling may change isDragging.
        bool drag = dragged || pager.isDragging();
        pager.touchesEnded(touches);
        if (!drag)
            UIButton::touchesEnded(touches);
    }
    void touchesCancelled(const UITouchSet& touches) override {
        pager.touchesCancelled(touches);
        // After a drag, touchesMoved has already cancelled the button, so it is not cancelled
        // twice.
        if (!dragged)
            UIButton::touchesCancelled(touches);
    }

private:
    UIScrollView& pager;
    bool dragged = false;
};

}  // namespace

// A null provider erases the name; a second registration under a name replaces the first.
void UIEmojiKeyboard::registerProvider(const std::string& name, Provider provider) {
    if (provider)
        providers()[name] = std::move(provider);
    else
        providers().erase(name);
}

// The width starts at 0 and comes from whoever lays the keyboard out; the height is fixed.
UIEmojiKeyboard::UIEmojiKeyboard() : UIView(CGRect{0, 0, 0, fittingHeight()}) {
    layer().setBackgroundColor(kBackground);
    // The provider is called here, once per keyboard, so the keyboard keeps the list it was made
    // with even if the registration changes later.
    auto found = providers().find(kDataManager);
    if (found != providers().end())
        items = found->second();
    else
        systemLog("UIEmojiKeyboard: no %s is registered; the keyboard shows no emoji", kDataManager);

    pages = std::make_shared<UIScrollView>();
    pages->setPagingEnabled(true);
    pages->setBounces(false);
    pages->setShowsHorizontalScrollIndicator(false);
    // The keyboard is the pager's scroll delegate so that the dots follow the offset; the
    // destructor clears this.
    pages->setDelegate(this);
    pages->setAccessibilityIdentifier("emoji_pages");
    addSubview(pages);

    // A key titled so, in that font and colour, telling the delegate through `tell`.
    auto key = [this](std::shared_ptr<UIButton> button, const std::string& title, float fontSize, UIColor color,
                      void (UIEmojiKeyboard::*tell)(size_t), size_t index) {
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(color, UIControlStateNormal);
        button->titleLabel().setFont(UIFont::systemFontOfSize(fontSize));
        // The target captures the keyboard and the index, so each key reports its own item. The
        // delete and send keys pass 0, which their handlers ignore.
        button->addTarget([this, tell, index](UIControl&) { (this->*tell)(index); }, UIControlEventTouchUpInside);
        return button;
    };
    // Keys are made in list order, so key i shows items[i] and emojiKey(i) finds it.
    for (size_t i = 0; i < items.size(); ++i) {
        keys.push_back(key(std::make_shared<PagerKey>(*pages), items[i].image, 28, UIColor::blackColor(),
                           &UIEmojiKeyboard::tellEmoji, i));
        pages->addSubview(keys.back());
    }
    // There is one delete key per page, even with an empty list, since pageCount is at least 1.
    for (int page = 0; page < pageCount(); ++page) {
        deletes.push_back(key(std::make_shared<PagerKey>(*pages), "删除", 14, UIColor::darkGrayColor(),
                              &UIEmojiKeyboard::tellDelete, 0));
        deletes.back()->setAccessibilityIdentifier("emoji_delete");
        pages->addSubview(deletes.back());
    }
    for (int page = 0; page < pageCount(); ++page) {
        auto dot = std::make_shared<UIView>(CGRect{0, 0, kDot, kDot});
        dot->layer().setCornerRadius(kDot / 2);
        addSubview(dot);
        dots.push_back(std::move(dot));
    }
    // The send key is a plain button, not a PagerKey: it sits outside the pager and keeps its
    // touches to itself.
    send = key(std::make_shared<UIButton>(), "发送", 15, UIColor::whiteColor(), &UIEmojiKeyboard::tellSend, 0);
    send->layer().setBackgroundColor(UIColor::colorWithRed(0x61 / 255.0f, 0x37 / 255.0f, 0xE7 / 255.0f));
    send->setAccessibilityIdentifier("emoji_send");
    addSubview(send);
    // Before the first layout the pager has no width, so page 0's dot is lit.
    showPageDots();
}

// Clears the pager's delegate so the pager, which others may still hold, stops calling back into a
// keyboard that is gone.
UIEmojiKeyboard::~UIEmojiKeyboard() { pages->setDelegate(nullptr); }

int UIEmojiKeyboard::pageCount() const {
    // Ceiling division with a floor of one page: with kEmojiPerPage at 23, 0 items give 1 page, 23
    // give 1 and 24 give 2.
    return std::max<int>(1, int((items.size() + kEmojiPerPage - 1) / kEmojiPerPage));
}

int UIEmojiKeyboard::currentPage() const {
    // Before the first layout the width is 0; returning the first page avoids dividing by it.
    float width = pages->bounds().size.width;
    if (width <= 0)
        return 0;
    // Rounds to the nearest page: offset 170 at width 320 is 0.53, so page 1. The clamp keeps
    // offsets past either end on a real page.
    int page = int(std::lround(pages->contentOffset().x / width));
    return std::clamp(page, 0, pageCount() - 1);
}

UIButton* UIEmojiKeyboard::emojiKey(size_t index) const { return index < keys.size() ? keys[index].get() : nullptr; }

UIButton* UIEmojiKeyboard::deleteKey(int page) const {
    return page >= 0 && size_t(page) < deletes.size() ? deletes[size_t(page)].get() : nullptr;
}

void UIEmojiKeyboard::layoutSubviews() {
    CGSize size = bounds().size;
    // 10 + 3 × 44 + 10 = 152 points for the key area; the 40-point bottom bar sits below it.
    float keysHeight = kPadding + kRows * kKeyHeight + kPadding;
    pages->setFrame(CGRect{0, 0, size.width, keysHeight});
    // One keyboard width per page, which paging snaps through.
    pages->setContentSize(CGSize{size.width * float(pageCount()), keysHeight});
    float keyWidth = size.width / kColumns;
    // Place `place` of page `page`: row by row, left to right.
    auto placeAt = [&](int page, int place) {
        // Place 10 is row 1, column 2; on page 1 at width 320, its x is 320 + 2 × 40 = 400.
        int row = place / kColumns, column = place % kColumns;
        return CGRect{float(page) * size.width + float(column) * keyWidth, kPadding + float(row) * kKeyHeight,
                      keyWidth, kKeyHeight};
    };
    // Item 25 goes to page 1, place 2, since 25 / 23 = 1 and 25 % 23 = 2.
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i]->setFrame(placeAt(int(i / kEmojiPerPage), int(i % kEmojiPerPage)));
    // Place 23, the last of 24 on a page (row 2, column 7), is the delete key's, which is why a
    // page holds only 23 emoji.
    for (size_t page = 0; page < deletes.size(); ++page)
        deletes[page]->setFrame(placeAt(int(page), kColumns * kRows - 1));

    float barTop = keysHeight;
    // dots is never empty (one per page, at least one), so dots.size() - 1 does not wrap. Two dots
    // are 2 × 6 + 8 = 20 points wide and start at x = 150 in a width of 320.
    float dotsWidth = float(dots.size()) * kDot + float(dots.size() - 1) * kDotGap;
    float x = (size.width - dotsWidth) / 2;
    for (const std::shared_ptr<UIView>& dot : dots) {
        // Centred vertically in the bottom bar, 17 points below its top.
        dot->setFrame(CGRect{x, barTop + (kBottomBar - kDot) / 2, kDot, kDot});
        x += kDot + kDotGap;
    }
    send->setFrame(CGRect{size.width - kSendWidth, barTop, kSendWidth, kBottomBar});
    // Recolours after the width changes, since the current page is derived from offset over width.
    showPageDots();
}

void UIEmojiKeyboard::tellEmoji(size_t index) {
    // With no delegate a tap does nothing; an index past the list is ignored.
    if (keyboardDelegate && index < items.size())
        keyboardDelegate->emojiKeyboardDidSelectEmoji(*this, items[index]);
}

void UIEmojiKeyboard::tellDelete(size_t) {
    if (keyboardDelegate)
        keyboardDelegate->emojiKeyboardDidClickDelete(*this);
}

void UIEmojiKeyboard::tellSend(size_t) {
    if (keyboardDelegate)
        keyboardDelegate->emojiKeyboardDidClickSend(*this);
}

void UIEmojiKeyboard::scrollViewDidScroll(UIScrollView&) { showPageDots(); }

void UIEmojiKeyboard::showPageDots() {
    // Exactly one dot is lit, since currentPage is clamped to the dots' range.
    int shown = currentPage();
    for (size_t page = 0; page < dots.size(); ++page)
        dots[page]->layer().setBackgroundColor(int(page) == shown ? kDotOn : kDotOff);
}

}  // namespace velmo::platform
