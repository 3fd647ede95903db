// The window's WebSocket: a wrapper over the runtime's native socket class (velmo_native
// .WebSocket). It is an event target with the four events open, message, error and close;
// binary messages always arrive as ArrayBuffer (binaryType "arraybuffer"); a DataView is sent
// as the bytes it views.
//
// Each wrapper has a state object, kept in a private map, which is also the callback object the
// native socket calls: sn (readyState), on (the native socket), un (the wrapper), fn and cn (the
// code and reason the game gave close). The close event carries the game's code and reason when
// it closed with a code, else the server's close frame, else 1005 and "".

import { native } from '../engine/builtin/scripts/env/native.js';
import { Event, eventTargetMethods, dispatch } from '../engine/builtin/scripts/env/events.js';

const CONNECTING = 0;
const OPEN = 1;
const CLOSING = 2;
const CLOSED = 3;
// The close code that stands for "no code" (RFC 6455 section 7.4.1).
const NO_STATUS = 1005;

const states = new WeakMap();

// The protocols as the native socket offers them: a list joined with ",", a string as it is.
function protocolsText(protocols) {
    if (Array.isArray(protocols))
        return protocols.length >= 1 ? protocols.join(',') : '';
    return typeof protocols === 'string' ? protocols : '';
}

class SocketState {
    constructor(wrapper, socket) {
        this.sn = CONNECTING;
        this.on = socket;
        this.un = wrapper;
        this.fn = undefined;
        this.cn = undefined;
        this.closeCalled = false;
    }

    onOpen() {
        if (this.un === undefined)
            return;
        this.sn = OPEN;
        dispatch(this.un, new Event('open'), false);
    }

    onMsg(data) {
        if (this.un === undefined)
            return;
        dispatch(this.un, new Event('message', { data, origin: 'local', ports: -1, source: this.un }), false);
    }

    onError() {
        if (this.un === undefined)
            return;
        this.sn = CLOSED;
        dispatch(this.un, new Event('error'), false);
    }

    // code and reason: the server's close frame; none after a failure.
    onClose(code, reason) {
        const wrapper = this.un;
        if (wrapper === undefined)
            return;
        states.delete(wrapper);
        this.un = undefined;
        this.on = undefined;
        this.sn = CLOSED;
        let fields;
        if (this.fn !== undefined)
            fields = { code: this.fn, reason: this.cn === undefined ? '' : String(this.cn) };
        else if (typeof code === 'number')
            fields = { code, reason: typeof reason === 'string' ? reason : '' };
        else
            fields = { code: NO_STATUS, reason: '' };
        dispatch(wrapper, new Event('close', fields), false);
    }
}

export class WebSocket {
    constructor(url, protocols) {
        this.binaryType = 'arraybuffer';
        this.onopen = null;
        this.onmessage = null;
        this.onerror = null;
        this.onclose = null;
        const socket = new native.WebSocket();
        const state = new SocketState(this, socket);
        states.set(this, state);
        socket.open(url, protocolsText(protocols), state);
    }

    get readyState() {
        const state = states.get(this);
        return state === undefined ? CLOSED : state.sn;
    }

    send(data) {
        const state = states.get(this);
        if (state === undefined || state.on === undefined)
            return;
        if (data instanceof DataView)
            data = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
        state.on.send(data);
    }

    close(code, reason) {
        const state = states.get(this);
        if (state === undefined)
            return;
        // Only the first close reaches the server, so only its code and reason are the close's.
        if (!state.closeCalled) {
            state.closeCalled = true;
            state.fn = code === undefined || code === null ? undefined : Number(code);
            state.cn = reason;
        }
        if (state.on !== undefined)
            state.on.close(code, reason);
    }
}

WebSocket.prototype.addEventListener = eventTargetMethods.addEventListener;
WebSocket.prototype.removeEventListener = eventTargetMethods.removeEventListener;
WebSocket.prototype.dispatchEvent = eventTargetMethods.dispatchEvent;
for (const [name, value] of Object.entries({ CONNECTING, OPEN, CLOSING, CLOSED })) {
    WebSocket[name] = value;
    WebSocket.prototype[name] = value;
}
