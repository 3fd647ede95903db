// Events and listeners: the event classes, the event-target functions every target shares and the
// dispatcher the rest of the environment uses.
//
// Listeners are kept beside their targets in a weak map, so a target without listeners carries
// nothing and a dropped target drops its listeners. Each target's record maps an event type (as
// text) to its listeners in the order added. Dispatch goes to the target only: nothing bubbles.

import { window } from './native.js';
import { setTimeout } from './timers.js';

const records = new WeakMap();

function copyFields(event, fields) {
    if (fields !== null && (typeof fields === 'object' || typeof fields === 'function')) {
        for (const key of Object.keys(fields))
            event[key] = fields[key];
    }
}

export class Event {
    constructor(type, fields) {
        this.type = type;
        this.bubbles = false;
        this.cancelBubble = false;
        this.cancelable = false;
        this.target = null;
        this.timeStamp = null;
        copyFields(this, fields);
    }
    initEvent(type, bubbles, cancelable) {
        this.type = type;
        this.bubbles = bubbles;
        this.cancelable = cancelable;
        this.timeStamp = null;
    }
    preventDefault() {}
    stopPropagation() {}
    stopImmediatePropagation() {}
    initMouseEvent() {}
}

export class CustomEvent extends Event {
    initCustomEvent(type) {
        if (type !== undefined)
            this.type = type;
    }
}

// document.createEvent: "customevent" in any case gives a CustomEvent, anything else an Event.
export function createEvent(kind) {
    return String(kind).toLowerCase() === 'customevent' ? new CustomEvent('') : new Event('');
}

// A function called bare (addEventListener(...) in a page script) runs with no this in our strict
// modules, where a browser's sloppy global function would see the window.
function targetOf(self) {
    return self === undefined || self === null ? window : self;
}

export function addEventListener(type, listener) {
    if (listener === null)
        return;
    if (typeof listener !== 'function' && typeof listener !== 'object')
        throw new Error('TypeError: Type error');
    const target = targetOf(this);
    let registry = records.get(target);
    if (registry === undefined) {
        registry = new Map();
        records.set(target, registry);
    }
    const key = String(type);
    const listeners = registry.get(key);
    if (listeners === undefined)
        registry.set(key, [listener]);
    else
        listeners.push(listener);
}

// Removes the first identical entry; a type left without listeners has none again.
export function removeEventListener(type, listener) {
    const registry = records.get(targetOf(this));
    if (registry === undefined)
        return;
    const key = String(type);
    const listeners = registry.get(key);
    if (listeners === undefined)
        return;
    const at = listeners.indexOf(listener);
    if (at < 0)
        return;
    listeners.splice(at, 1);
    if (listeners.length === 0)
        registry.delete(key);
}

function isHTMLElement(target) {
    const HTMLElement = window.HTMLElement;
    return typeof HTMLElement === 'function' && target instanceof HTMLElement &&
        typeof target.getAttribute === 'function';
}

// The target's "on" + type handler: a function property, or on an element the attribute text
// compiled as a function of "event".
function callHandler(target, type, event) {
    const name = 'on' + type;
    const handler = target[name];
    if (handler !== undefined && handler !== null) {
        if (typeof handler === 'function')
            handler.call(target, event);
        return;
    }
    if (isHTMLElement(target)) {
        const text = target.getAttribute(name);
        if (typeof text === 'string')
            new Function('event', text).call(target, event);
    }
}

// Dispatches an event to one target: its handler unless skipped, then its listeners, each list
// copied first so listeners may add or remove listeners. An "error" event nobody listens to is
// logged, unless what it tells was `reported` already (a script error the engine has logged).
// Always answers true.
export function dispatch(target, event, skipHandler, reported) {
    event.target = target;
    const type = String(event.type);
    if (!skipHandler)
        callHandler(target, type, event);
    const registry = records.get(target);
    const listeners = registry === undefined ? undefined : registry.get(type);
    if (listeners === undefined) {
        if (type === 'error' && !reported)
            console.error('unhandled error event', event);
        return true;
    }
    for (const listener of listeners.slice()) {
        if (typeof listener === 'function')
            listener.call(target, event);
        else
            listener.handleEvent(event);
    }
    return true;
}

export function dispatchEvent(event) {
    return dispatch(targetOf(this), event, false);
}

export function dispatchNew(target, type, fields, skipHandler, reported) {
    return dispatch(target, new Event(type, fields), skipHandler, reported);
}

// Dispatches on a later turn of the timer list.
export function dispatchLater(target, type, fields) {
    setTimeout(function () { dispatchNew(target, type, fields, false); }, 0);
}

// The shared event-target functions, for the window, the document and the DOM classes.
export const eventTargetMethods = { addEventListener, removeEventListener, dispatchEvent };
