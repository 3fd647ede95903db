// Adapter objects the shell backs (`RTObj`): each has a process-wide id, announces itself, its
// commands and its end to the shell through ExternalInterface, and receives the shell's messages
// for it on its own emitter. Also the shell's way in: invokeCallback.

import { native } from '../env/native.js';
import { Emitter } from './emitter.js';
import { bus } from './bus.js';

let lastId = 0;
const live = new Map();
const byOwner = new WeakMap();

function isObject(value) {
    return typeof value === 'object' && value !== null;
}

// value: the message's own text.
export function sendToShell(name, value) {
    native.sendInfoToPlugin(JSON.stringify({ functionName: name, value: value }));
}

function sendJson(name, value) {
    sendToShell(name, JSON.stringify(value));
}

export class RTObj extends Emitter {
    constructor(type, data, owner) {
        super();
        this.type = type;
        this.id = ++lastId;
        this.destroyed = false;
        this.owner = owner;
        live.set(this.id, this);
        if (isObject(owner))
            byOwner.set(owner, this);
        sendJson('RTObjCreate', { type: type, obj: this.id, data: isObject(data) ? data : {} });
    }

    // Nothing reaches the shell once the object is destroyed.
    send(cmd, data) {
        if (this.destroyed)
            return;
        sendJson('RTObjMsg', { obj: this.id, cmd: cmd, data: isObject(data) ? data : {} });
    }

    destroy() {
        if (this.destroyed)
            return;
        this.destroyed = true;
        live.delete(this.id);
        sendJson('RTObjDestroy', { obj: this.id });
    }
}

// A property of `target`, kept in `values`, whose changes the object reports to the shell as
// cmd {"prop", "value"}.
export function reportingProperty(target, values, name, object, cmd) {
    Object.defineProperty(target, name, {
        get: function () { return values[name]; },
        set: function (value) {
            if (values[name] === value)
                return;
            values[name] = value;
            object.send(cmd, { prop: name, value: value });
        },
        enumerable: true,
    });
}

export function rtObjOf(owner) {
    return byOwner.get(owner);
}

function callOption(o, key, value) {
    if (isObject(o) && typeof o[key] === 'function')
        o[key](value);
}

// A call the shell carries out: its "success" or "fail" message reaches o's callbacks, then
// "complete", and ends the object.
export function makeTask(type, o) {
    const task = new RTObj(type, o);
    task.on('success', function (result) {
        callOption(o, 'success', result);
        callOption(o, 'complete', result);
        task.destroy();
    });
    task.on('fail', function (result) {
        callOption(o, 'fail', result);
        callOption(o, 'complete', result);
        task.destroy();
    });
    return task;
}

function parseJson(text, what) {
    if (typeof text !== 'string') {
        console.error('invokeCallback: ' + what + ' is not a JSON text');
        return undefined;
    }
    try {
        return JSON.parse(text);
    } catch (error) {
        console.error('invokeCallback: ' + what + ' is not JSON: ' + error.message);
        return undefined;
    }
}

// Calls every bus listener of cmd with data; one result per listener, undefined for one that
// threw, so the shell can tell the listeners' answers apart.
function answerGlobalEvent(cmd, id, data) {
    const listeners = bus.listeners(cmd);
    const results = [];
    for (let i = 0; i < listeners.length; i++) {
        let result;
        try {
            result = listeners[i].call(listeners[i], data);
        } catch (error) {
            console.error('global event ' + cmd + ': ' + error);
            result = undefined;
        }
        results.push(result);
    }
    sendJson('RTGlobalCallback', { cmd: cmd, id: id, ret: results });
}

// A message from the shell: {"functionName", "value"} where the value is itself a JSON text.
export function invokeCallback(json) {
    const message = parseJson(json, 'the message');
    if (!isObject(message))
        return;
    const name = message.functionName;
    if (name !== 'RTObjMsg' && name !== 'RTGlobalEvent')
        return;
    const value = parseJson(message.value, 'the value of ' + name);
    if (!isObject(value) || typeof value.cmd !== 'string') {
        if (value !== undefined)
            console.error('invokeCallback: ' + name + ' without a "cmd"');
        return;
    }
    if (name === 'RTObjMsg') {
        if (value.obj === undefined) {
            console.error('invokeCallback: RTObjMsg without an "obj"');
            return;
        }
        const target = live.get(value.obj);
        if (target !== undefined)
            target.emit(value.cmd, value.data);
    } else if (value.id !== undefined) {
        answerGlobalEvent(value.cmd, value.id, value.data);
    } else {
        bus.emit(value.cmd, value.data);
    }
}
