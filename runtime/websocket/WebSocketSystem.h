#pragma once
// The WebSocket system: the script class WebSocket (WebSocket.h) over the platform's WebSocket
// client, with its events handed to the main thread through the task pool's main-thread list.
// It needs nothing of the native context's tick, pause or stop: a script world torn down
// destroys its sockets, which close their connections.

namespace velmo {

struct NativeContextFactories;

// Fills the WebSocket binding group. The one start-up place calls it.
void useWebSocket(NativeContextFactories& factories);

}  // namespace velmo
