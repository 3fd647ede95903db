/*
 * Checks what the runtime is about to send on a WebSocket, namely the subprotocol list and the
 * close frame. It also supplies the default maker, which builds Boost.Beast clients with the
 * options beastOptionsFromSettings gives.
 */
#include "platform/net/WebSocketClient.h"

#include <algorithm>

#include "platform/foundation/URLSession.h"
#include "platform/net/BeastWebSocketClient.h"

namespace velmo::platform {

namespace {

// A close frame's payload is at most 125 bytes (a control frame's limit), two of them the code.
constexpr size_t kMaxCloseReasonBytes = 123;

bool isSendableCloseCode(int code) {
    return code == kWebSocketCloseNormal || (code >= 3000 && code <= 4999);
}

class BeastClientMaker final : public WebSocketClientMaker {
public:
    std::shared_ptr<WebSocketClient> make(const std::string& url, const std::string& protocols) override {
        return makeBeastWebSocketClient(url, protocols, beastOptionsFromSettings());
    }
};

}  // namespace

bool isSendableProtocolList(std::string_view protocols) {
    if (protocols.empty())
        return true;
    // The bound is <= so that the name after the last comma is checked too. For example, "chat,
    // ,v2" asks isToken about "chat", "" and "v2". Once end reaches the size, start passes it and
    // the loop ends.
    for (size_t start = 0; start <= protocols.size();) {
        size_t end = std::min(protocols.find(',', start), protocols.size());
        std::string_view name = protocols.substr(start, end - start);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        if (!URLRequest::isToken(name))
            return false;
        start = end + 1;
    }
    return true;
}

WebSocketCloseFrame closeFrameFor(int code, std::string_view reason, bool* refused) {
    WebSocketCloseFrame frame;
    if (refused)
        *refused = false;
    // No status gives a frame with no code and no reason, and refused stays false.
    if (code == kWebSocketCloseNoStatus)
        return frame;
    if (!isSendableCloseCode(code)) {
        if (refused)
            *refused = true;
        return frame;
    }
    frame.hasCode = true;
    frame.code = uint16_t(code);
    size_t length = reason.size();
    // For a 130-byte reason whose byte 123 is a continuation byte (10xxxxxx), length steps back
    // until reason[length] starts a character, so the cut never splits a UTF-8 sequence.
    if (length > kMaxCloseReasonBytes) {
        // Back off to the first byte of the character the limit falls in.
        length = kMaxCloseReasonBytes;
        while (length > 0 && (static_cast<unsigned char>(reason[length]) & 0xC0) == 0x80)
            --length;
    }
    frame.reason.assign(reason.substr(0, length));
    return frame;
}

std::unique_ptr<WebSocketClientMaker> WebSocketClientMaker::makeDefault() {
    return std::make_unique<BeastClientMaker>();
}

}  // namespace velmo::platform
