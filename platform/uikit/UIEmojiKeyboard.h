#pragma once
// The emoji keyboard the comment bar shows in the system keyboard's place (a text view's input
// view): made with its default constructor, it takes a copy of the emoji list of the data
// manager registered under the name kDataManager (the SDK registers it at its start, so this
// layer names no SDK class) and shows each item's picture, the character itself drawn by the
// colour emoji font, as the title of a key, in the list's order, over as many pages as it needs:
// kColumns × kRows places a page, the last place being the delete key. Under the pages a row of
// page dots and the send key. A flick pages the keys; a dot's page follows the offset. Its own
// height fits its rows (fittingHeight). The delegate hears a key's item, the delete key and the
// send key. Without a registered manager the keyboard shows no emoji keys, says so in a log line,
// and still deletes and sends. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"

namespace velmo::platform {

class UIEmojiKeyboard;

// One key's emoji: `image` the character shown and inserted, `text` the same emoji as stored.
struct UIEmojiItem {
    std::string image;
    std::string text;
    bool operator==(const UIEmojiItem&) const = default;
};

class UIEmojiKeyboardDelegate {
public:
    virtual ~UIEmojiKeyboardDelegate() = default;
    virtual void emojiKeyboardDidSelectEmoji(UIEmojiKeyboard& keyboard, const UIEmojiItem& item) {}
    virtual void emojiKeyboardDidClickDelete(UIEmojiKeyboard& keyboard) {}
    virtual void emojiKeyboardDidClickSend(UIEmojiKeyboard& keyboard) {}
};

class UIEmojiKeyboard : public UIView, private UIScrollViewDelegate {
public:
    // The name the emoji list's data manager is registered under.
    static constexpr const char* kDataManager = "QxStickerDataManager";
    static constexpr int kColumns = 8;
    static constexpr int kRows = 3;
    static constexpr float kKeyHeight = 44;
    static constexpr float kPadding = 10;      // above and below the keys
    static constexpr float kBottomBar = 40;    // the dots and the send key
    static constexpr float kSendWidth = 64;

    // The list a data manager gives, read each time a keyboard is made.
    using Provider = std::function<std::vector<UIEmojiItem>()>;
    // Registers (or replaces, or with null removes) the data manager of that name; the process
    // reset removes them all.
    static void registerProvider(const std::string& name, Provider provider);

    UIEmojiKeyboard();
    ~UIEmojiKeyboard() override;

    // Not kept; null for none.
    void setDelegate(UIEmojiKeyboardDelegate* value) { keyboardDelegate = value; }
    UIEmojiKeyboardDelegate* delegate() const { return keyboardDelegate; }

    // The height the keys, their padding and the bottom row take, whatever the width.
    static float fittingHeight() { return kPadding + kRows * kKeyHeight + kPadding + kBottomBar; }
    // The emoji shown, in order, and the pages they take (at least one: the delete key's).
    const std::vector<UIEmojiItem>& emojis() const { return items; }
    static constexpr int kEmojiPerPage = kColumns * kRows - 1;
    int pageCount() const;
    // The page in sight, from the pager's offset.
    int currentPage() const;
    // The key of emoji `index` (null past the list), the delete key of a page, the send key.
    UIButton* emojiKey(size_t index) const;
    UIButton* deleteKey(int page) const;
    UIButton& sendKey() const { return *send; }
    UIScrollView& pager() const { return *pages; }

    void layoutSubviews() override;

private:
    void scrollViewDidScroll(UIScrollView& view) override;
    void showPageDots();
    // The delegate's three calls (the emoji's index; the others take none).
    void tellEmoji(size_t index);
    void tellDelete(size_t);
    void tellSend(size_t);

    std::vector<UIEmojiItem> items;
    std::shared_ptr<UIScrollView> pages;
    std::vector<std::shared_ptr<UIButton>> keys;
    std::vector<std::shared_ptr<UIButton>> deletes;
    std::vector<std::shared_ptr<UIView>> dots;
    std::shared_ptr<UIButton> send;
    UIEmojiKeyboardDelegate* keyboardDelegate = nullptr;
};

}  // namespace velmo::platform
