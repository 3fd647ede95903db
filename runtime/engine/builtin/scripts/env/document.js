// The window's document: its ready state and events, and the page's DOM through the runtime's
// document ("DomParser"). Every element the document hands out carries a style object; lists come
// as node lists.

import { native, window } from './native.js';
import { createEvent, dispatchNew, eventTargetMethods } from './events.js';
import { Style, withStyle } from './style.js';

function domParser() {
    return native.DomParser;
}

// length, item (index) and the results themselves by index (the results are its prototype).
export function makeNodeList(results) {
    const list = Object.create(results);
    list.length = results.length;
    list.item = function item(index) { return results[index]; };
    return list;
}

function listQuery(name) {
    return function (text) {
        const results = domParser()[name](text);
        for (const element of results)
            withStyle(element);
        return makeNodeList(results);
    };
}

// A canvas that the canvas part has not set up yet (found in the page, not made by
// createElement) is set up when the page's script first finds it.
function querySelector(selector) {
    const found = withStyle(domParser().querySelector(selector));
    if (found && typeof found.getContext === 'function' && found.glContext === undefined)
        found.nativeDomInit();
    return found;
}

function getElementById(id) {
    return withStyle(domParser().getElementById(id));
}

function write(text) {
    if (text !== '')
        domParser().write(text);
}

// Null while the runtime has no document (before the page, or in a runtime without one).
function createElement(name) {
    const parser = domParser();
    const element = parser ? parser.createElement(String(name).toLowerCase()) : null;
    if (!element)
        return element;
    element.style = new Style(element);
    if (typeof element.nativeDomInit === 'function')
        element.nativeDomInit();
    return element;
}

function createElementNS(namespace, name) {
    return createElement(name);
}

// head and body: looked up until found, then kept.
function firstOfTag(document, tag) {
    let found = null;
    return function () {
        if (found === null) {
            const results = document.getElementsByTagName(tag);
            found = results.length > 0 ? results[0] : null;
        }
        return found;
    };
}

function nodePrototype() {
    const Node = native.Node;
    return Node && typeof Node.prototype === 'object' ? Node.prototype : eventTargetMethods;
}

function makeDocument() {
    const proto = Object.create(nodePrototype());
    Object.assign(proto, {
        querySelector,
        querySelectorAll: listQuery('querySelectorAll'),
        getElementById,
        write,
        createElement,
        createElementNS,
        getElementsByTagName: listQuery('getElementsByTagName'),
        getElementsByName: listQuery('getElementsByName'),
        getElementsByClassName: listQuery('getElementsByClassName'),
        createEvent,
    });

    const document = Object.create(proto);
    let readyState = 'loading';
    Object.defineProperty(document, 'readyState', {
        get() { return readyState; },
        set(value) {
            if (value === readyState)
                return;
            readyState = value;
            dispatchNew(document, 'readystatechange', undefined, false);
        },
        enumerable: true,
        configurable: true,
    });
    const head = firstOfTag(document, 'head');
    const body = firstOfTag(document, 'body');
    Object.defineProperties(proto, {
        head: { get: head, configurable: true },
        body: { get: body, configurable: true },
        URL: { get() { return window.location ? window.location.href : ''; }, configurable: true },
        scripts: { get() { return document.getElementsByTagName('script'); }, configurable: true },
    });
    document.documentElement = window;
    document.visibilityState = 'visible';
    document.hidden = false;
    document.style = new Style(document);
    document.cookie = '';
    return document;
}

export const document = makeDocument();
