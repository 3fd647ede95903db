#pragma once
// The socket queue's event loop, for the Boost.Beast client only (this folder's own code): the
// queue's thread runs this io_context. No header outside platform/net includes it.

#include <boost/asio/io_context.hpp>

#include "platform/net/SocketQueue.h"

namespace velmo::platform {

struct SocketQueueAccess {
    static boost::asio::io_context& ioContext(SocketQueue& queue);
};

}  // namespace velmo::platform
