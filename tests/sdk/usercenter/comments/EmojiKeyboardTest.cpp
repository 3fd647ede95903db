// The emoji keyboard: its keys from the data manager registered by name, in order over as many
// pages as they need, with a delete key on each page and one send key; its own height; the three
// calls to its delegate, each from a tap through the driver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScreenDriver.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/Utf8.h"
#include "platform/uikit/UIEmojiKeyboard.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

// The items of a manager with `count` emoji from U+1F600 on.
std::vector<UIEmojiItem> sampleEmoji(size_t count) {
    std::vector<UIEmojiItem> items;
    for (size_t i = 0; i < count; ++i) {
        std::string image;
        appendUtf8(image, char32_t(0x1F600 + i));
        items.push_back(UIEmojiItem{image, "e" + std::to_string(i)});
    }
    return items;
}

class EmojiKeyboardTest : public ::testing::Test, public UIEmojiKeyboardDelegate {
protected:
    void TearDown() override {
        window.reset();
        ProcessReset::runAll();
    }
    std::shared_ptr<UIEmojiKeyboard> show(size_t count) {
        UIEmojiKeyboard::registerProvider(UIEmojiKeyboard::kDataManager, [count] { return sampleEmoji(count); });
        auto keyboard = std::make_shared<UIEmojiKeyboard>();
        keyboard->setDelegate(this);
        keyboard->setFrame(CGRect{0, 667 - UIEmojiKeyboard::fittingHeight(), 375, UIEmojiKeyboard::fittingHeight()});
        window = std::make_shared<UIWindow>(UIScreen::mainBounds());
        window->makeKeyAndVisible();
        window->addSubview(keyboard);
        // The host lays its windows out before each frame; the driver leaves that to the test.
        driver.setSettle([this] { window->layoutIfNeeded(); });
        driver.advance(0.1);
        return keyboard;
    }
    void emojiKeyboardDidSelectEmoji(UIEmojiKeyboard&, const UIEmojiItem& item) override { heard.push_back(item.text); }
    void emojiKeyboardDidClickDelete(UIEmojiKeyboard&) override { heard.push_back("delete"); }
    void emojiKeyboardDidClickSend(UIEmojiKeyboard&) override { heard.push_back("send"); }

    ScreenDriver driver;
    std::shared_ptr<UIWindow> window;
    std::vector<std::string> heard;
};

TEST_F(EmojiKeyboardTest, KeysFollowTheListInOrderOverAsManyPagesAsTheyNeed) {
    struct Case {
        size_t emoji;
        int pages;
    };
    const Case table[] = {{0, 1}, {1, 1}, {23, 1}, {24, 2}, {37, 2}, {47, 3}};
    for (const Case& c : table) {
        std::shared_ptr<UIEmojiKeyboard> keyboard = show(c.emoji);
        EXPECT_EQ(keyboard->pageCount(), c.pages) << c.emoji;
        EXPECT_EQ(keyboard->emojis(), sampleEmoji(c.emoji));
        for (size_t i = 0; i < c.emoji; ++i) {
            UIButton* key = keyboard->emojiKey(i);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->currentTitle(), sampleEmoji(c.emoji)[i].image);
            // Row by row within its page, the page's last place left for the delete key.
            size_t place = i % UIEmojiKeyboard::kEmojiPerPage;
            CGRect frame = key->frame();
            EXPECT_FLOAT_EQ(frame.origin.x, float(i / UIEmojiKeyboard::kEmojiPerPage) * 375 +
                                                float(place % UIEmojiKeyboard::kColumns) * 375 / UIEmojiKeyboard::kColumns);
            EXPECT_FLOAT_EQ(frame.origin.y, UIEmojiKeyboard::kPadding + float(place / UIEmojiKeyboard::kColumns) *
                                                                            UIEmojiKeyboard::kKeyHeight);
        }
        EXPECT_EQ(keyboard->emojiKey(c.emoji), nullptr);
        for (int page = 0; page < c.pages; ++page)
            EXPECT_NE(keyboard->deleteKey(page), nullptr) << page;
        EXPECT_FLOAT_EQ(keyboard->pager().contentSize().width, 375.0f * float(c.pages));
    }
    EXPECT_FLOAT_EQ(UIEmojiKeyboard::fittingHeight(), 10 + 3 * 44 + 10 + 40);
}

TEST_F(EmojiKeyboardTest, EachKeyTellsTheDelegateOnceAndAFlickShowsTheNextPage) {
    std::shared_ptr<UIEmojiKeyboard> keyboard = show(37);
    ASSERT_TRUE(driver.tap(*keyboard->emojiKey(0))) << driver.lastFailure();
    ASSERT_TRUE(driver.tap(*keyboard->deleteKey(0))) << driver.lastFailure();
    ASSERT_TRUE(driver.tap(keyboard->sendKey())) << driver.lastFailure();
    EXPECT_EQ(heard, (std::vector<std::string>{"e0", "delete", "send"}));
    // Keys of the second page are out of sight until a flick brings it.
    EXPECT_FALSE(driver.tap(*keyboard->emojiKey(36)));
    EXPECT_EQ(keyboard->currentPage(), 0);
    ASSERT_TRUE(driver.page(keyboard->pager(), +1)) << driver.lastFailure();
    driver.advance(1);
    EXPECT_EQ(keyboard->currentPage(), 1);
    ASSERT_TRUE(driver.tap(*keyboard->emojiKey(36))) << driver.lastFailure();
    ASSERT_TRUE(driver.tap(*keyboard->deleteKey(1))) << driver.lastFailure();
    EXPECT_EQ(heard, (std::vector<std::string>{"e0", "delete", "send", "e36", "delete"}));
}

TEST_F(EmojiKeyboardTest, WithoutARegisteredManagerItShowsNoEmojiAndSaysSo) {
    LogCapture log;
    auto keyboard = std::make_shared<UIEmojiKeyboard>();
    EXPECT_TRUE(keyboard->emojis().empty());
    EXPECT_EQ(keyboard->pageCount(), 1);
    EXPECT_TRUE(log.contains("no QxStickerDataManager is registered"));
    // A manager registered later serves the keyboards made after it.
    UIEmojiKeyboard::registerProvider(UIEmojiKeyboard::kDataManager, [] { return sampleEmoji(2); });
    EXPECT_EQ(std::make_shared<UIEmojiKeyboard>()->emojis().size(), 2u);
    UIEmojiKeyboard::registerProvider(UIEmojiKeyboard::kDataManager, nullptr);
    EXPECT_TRUE(std::make_shared<UIEmojiKeyboard>()->emojis().empty());
}

}  // namespace
}  // namespace velmo::test
