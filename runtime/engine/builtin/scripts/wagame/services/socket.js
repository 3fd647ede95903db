// connectSocket's socket tasks over the native WebSocket class, and the current socket: the task
// of the latest connectSocket, which the socket functions without a task act on.
//
// A task's "close" event carries the code and reason the game gave close, else those of the
// peer's close frame, else 1005 ("no code") and "". close without a code hands the native 1005,
// which it sends as a close frame without one.

import { native } from '../../env/native.js';
import { Emitter } from '../emitter.js';
import { succeed, fail } from '../callbacks.js';
import { makeReadOnly } from '../readonly.js';

const CONNECTING = 0;
const OPEN = 1;
const CLOSING = 2;
const CLOSED = 3;
const NO_STATUS = 1005;

let taskCount = 0;
let current = null;

// Each task's inner record: the native socket and the first close's code and reason.
const records = new WeakMap();

function protocolsText(protocols) {
    return Array.isArray(protocols) && protocols.length > 0 ? protocols.join(',') : '';
}

class SocketTask {
    constructor() {
        this.readyState = CONNECTING;
        records.set(this, { emitter: new Emitter(), socket: null, code: undefined, reason: undefined });
    }

    send(o) {
        const record = records.get(this);
        if (this.readyState !== OPEN || !record.socket) {
            fail(o, { errMsg: 'SocketTask.send:fail SocketTask.readState is not OPEN' }, 'send');
            return;
        }
        let data = o ? o.data : undefined;
        if (data instanceof DataView)
            data = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
        record.socket.send(data);
        succeed(o, { errMsg: 'sendSocket:ok' }, 'sendSocket');
    }

    close(o) {
        const record = records.get(this);
        const code = o && o.code !== undefined && o.code !== null ? Number(o.code) : NO_STATUS;
        const reason = o && o.reason !== undefined && o.reason !== null ? String(o.reason) : '';
        if (record.code === undefined) {
            record.code = code;
            record.reason = reason;
        }
        if (this.readyState < CLOSED) {
            this.readyState = CLOSING;
            if (record.socket)
                record.socket.close(code, reason);
        }
        succeed(o, { errMsg: 'closeSocket:ok' }, 'closeSocket');
    }

    onOpen(f) { records.get(this).emitter.on('open', f); }
    onClose(f) { records.get(this).emitter.on('close', f); }
    onError(f) { records.get(this).emitter.on('error', f); }
    onMessage(f) { records.get(this).emitter.on('message', f); }
}

makeReadOnly(SocketTask.prototype, ['send', 'close', 'onOpen', 'onClose', 'onError', 'onMessage']);
for (const [name, value] of Object.entries({ CONNECTING, OPEN, CLOSING, CLOSED })) {
    SocketTask[name] = value;
    SocketTask.prototype[name] = value;
}

function nativeCallbacks(task, record) {
    return {
        onOpen() {
            task.readyState = OPEN;
            record.emitter.emit('open', {});
        },
        // code and reason: the peer's close frame; none after a failure.
        onClose(code, reason) {
            task.readyState = CLOSED;
            let fields;
            if (record.code !== undefined)
                fields = { code: record.code, reason: record.reason };
            else if (typeof code === 'number')
                fields = { code, reason: typeof reason === 'string' ? reason : '' };
            else
                fields = { code: NO_STATUS, reason: '' };
            if (current === task)
                current = null;
            record.socket = null;
            record.emitter.emit('close', fields);
        },
        onError() {
            task.readyState = CLOSED;
            record.socket = null;
            record.emitter.emit('error', { errMsg: '' });
        },
        onMsg(data) {
            record.emitter.emit('message', { data });
        },
    };
}

export function connectSocket(o) {
    const task = new SocketTask();
    const record = records.get(task);
    const socket = new native.WebSocket();
    record.socket = socket;
    current = task;
    socket.open(String(o && o.url), protocolsText(o && o.protocols), nativeCallbacks(task, record));
    succeed(o, { errMsg: 'connectSocket:ok', socketTaskId: ++taskCount }, 'connectSocket');
    return task;
}

function onCurrent(method) {
    return function (argument) {
        if (current)
            current[method](argument);
    };
}

export const socketFunctions = {
    connectSocket,
    closeSocket: onCurrent('close'),
    sendSocketMessage: onCurrent('send'),
    onSocketOpen: onCurrent('onOpen'),
    onSocketError: onCurrent('onError'),
    onSocketMessage: onCurrent('onMessage'),
    onSocketClose: onCurrent('onClose'),
};
