/*
 * Plugs the WebSocket script class into start-up by binding its registrar to the WebSocket binding
 * group.
 */
#include "runtime/websocket/WebSocketSystem.h"

#include "runtime/context/NativeContextFactories.h"
#include "runtime/websocket/WebSocket.h"

namespace velmo {

void useWebSocket(NativeContextFactories& factories) {
    factories.bindingGroups.set(BindingGroup::WebSocket, &registerWebSocketClass);
}

}  // namespace velmo
