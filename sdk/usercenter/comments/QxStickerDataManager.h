#pragma once
// The comment bar's built-in emoji: 37 faces kept as the escape text of their UTF-16 surrogate
// pair ("\uD83D\uDE20"), each read back into its character (emojiImage) once, when the one
// shared manager is made. The emoji keyboard of the kit reaches the manager by its name through
// the provider registerStickerDataManager installs. Main thread for the keyboard; the shared
// instance is made once, safely against concurrent first calls.

#include <string>
#include <vector>

namespace velmo::sdk {

// One emoji: `image` the character itself (shown on its key and inserted into the text), `text`
// the same emoji as stored, a 12-character ASCII escape of its surrogate pair.
struct QxEmoji {
    std::string image;
    std::string text;
};

class QxStickerDataManager {
public:
    static QxStickerDataManager& sharedInstance();
    // The escape texts in the keyboard's order.
    const std::vector<std::string>& dataSource() const { return escapes; }
    // The emoji of dataSource, in its order.
    const std::vector<QxEmoji>& allEmojis() const { return emojis; }

private:
    QxStickerDataManager();
    void initEmojis();

    std::vector<std::string> escapes;
    std::vector<QxEmoji> emojis;
};

// Registers the shared manager as the kit's emoji keyboard data manager (UIEmojiKeyboard).
void registerStickerDataManager();

}  // namespace velmo::sdk
