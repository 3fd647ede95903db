/*
 * Builds the comment bar's emoji list once, in the shared manager's constructor, by reading each
 * escape text back into its character. The keyboard provider copies that list into the kit's items
 * on each request.
 */
#include "sdk/usercenter/comments/QxStickerDataManager.h"

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIEmojiKeyboard.h"
#include "sdk/core/EmojiText.h"

namespace velmo::sdk {
namespace {

// The faces' low surrogates after D83D, in the keyboard's order (U+1F620 is D83D DE20).
constexpr const char* kLowSurrogates[] = {
    "DE20", "DE29", "DE32", "DE1E", "DE35", "DE30", "DE0B", "DE1D", "DE1C", "DE24", "DE0D", "DE12", "DE18",
    "DE1A", "DE37", "DE33", "DE03", "DE05", "DE22", "DE04", "DE0A", "DE01", "DE06", "DE2D", "DE28", "DE23",
    "DE21", "DE0C", "DE16", "DE25", "DE13", "DE0F", "DE2A", "DE31", "DE14", "DE2B", "DE09",
};

}  // namespace

QxStickerDataManager& QxStickerDataManager::sharedInstance() {
    // A function-local static is made once even when first calls race.
    static QxStickerDataManager manager;
    return manager;
}

// Each entry is the high half's escape followed by one low half from the table, so the escapes
// keep the table's order.
QxStickerDataManager::QxStickerDataManager() {
    for (const char* low : kLowSurrogates)
        escapes.push_back(std::string("\\uD83D\\u") + low);
    initEmojis();
}

void QxStickerDataManager::initEmojis() {
    emojis.clear();
    for (const std::string& text : escapes) {
        std::optional<std::string> image = EmojiText::emojiImage(text);
        // An escape that emojiImage cannot read is logged and left out, so allEmojis can be
        // shorter than dataSource, and their positions then no longer match.
        if (!image) {
            platform::systemLog("QxStickerDataManager: %s is no readable escape text; left out", text.c_str());
            continue;
        }
        emojis.push_back(QxEmoji{*image, text});
    }
}

void registerStickerDataManager() {
    // The kit calls the provider later, so the shared manager is made at the first keyboard
    // request, not at registration.
    platform::UIEmojiKeyboard::registerProvider(platform::UIEmojiKeyboard::kDataManager, [] {
        std::vector<platform::UIEmojiItem> items;
        for (const QxEmoji& emoji : QxStickerDataManager::sharedInstance().allEmojis())
            items.push_back(platform::UIEmojiItem{emoji.image, emoji.text});
        return items;
    });
}

}  // namespace velmo::sdk
