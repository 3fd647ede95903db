#include "runtime/websocket/ReceiveBacklog.h"

namespace velmo {

bool ReceiveBacklog::atBound() const {
    return (bound.bytes > 0 && bytes >= bound.bytes) || (bound.messages > 0 && messages >= bound.messages);
}

std::shared_ptr<ReceiveBacklog::Share> ReceiveBacklog::admit(size_t size) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        bytes += size;
        ++messages;
        if (!stopped && atBound()) {
            stopped = true;
            setReading(false);
        }
    }
    return std::make_shared<Share>(shared_from_this(), size);
}

void ReceiveBacklog::leave(size_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    bytes -= size;
    --messages;
    // Half the bound: a reader let go at the first message below it would stop again at the
    // next, one round trip through the socket queue per message.
    bool belowHalf = (bound.bytes == 0 || bytes <= bound.bytes / 2) &&
                     (bound.messages == 0 || messages <= bound.messages / 2);
    if (stopped && belowHalf) {
        stopped = false;
        setReading(true);
    }
}

size_t ReceiveBacklog::waitingBytes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return bytes;
}

size_t ReceiveBacklog::waitingMessages() const {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
}

}  // namespace velmo
