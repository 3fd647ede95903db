// What the browser environment adds to the runtime's DOM classes: events on every node, script
// elements a script inserts (loaded and run as the page's own would be), anchors that save a
// download, and the small element functions games call.

import { native } from './native.js';
import { dispatchNew, dispatchLater, eventTargetMethods } from './events.js';
import { installTextInputElements } from './textInput.js';

function prototypeOf(className) {
    const cls = native[className];
    return cls && typeof cls.prototype === 'object' ? cls.prototype : null;
}

// ---- Script elements -------------------------------------------------------------------------

function failScript(element, url, code) {
    console.error('Downloading ' + url + ' FAILED. errorCode: ' + code);
    dispatchNew(element, 'error', undefined, false);
}

// The document downloads it as it does the page's own scripts: code, so only from a trusted URL
// (https, or http on this machine), on every redirect too.
function downloadScript(element, url) {
    const document = native.DomParser;
    if (!document || typeof document.loadScript !== 'function') {
        failScript(element, url, 0);
        return;
    }
    document.loadScript(url, {
        onSuccess(loadedUrl) {
            native.require(loadedUrl);
            dispatchNew(element, 'load', undefined, false);
        },
        onError(resultText) {
            let result = {};
            try {
                result = JSON.parse(resultText);
            } catch (error) {
                result = { url, code: 0 };
            }
            failScript(element, result.url || url, result.code);
        },
    });
}

// Loads a script element by its source or runs its text; false when it has neither.
function loadScriptElement(element) {
    const url = element.src || element.getAttribute('src');
    if (url) {
        downloadScript(element, url);
        return true;
    }
    const text = element.text || element.getAttribute('text');
    if (text) {
        native.requireSource(text, 'index');
        dispatchLater(element, 'load');
        return true;
    }
    return false;
}

// A script element added empty waits for its source or its text.
function awaitSource(element) {
    let source;
    Object.defineProperty(element, 'src', {
        get() { return source; },
        set(value) {
            source = value;
            loadScriptElement(element);
        },
        enumerable: true,
        configurable: true,
    });
    Object.defineProperty(element, 'innerHTML', {
        get() { return element.text; },
        set(value) {
            element.text = value;
            loadScriptElement(element);
        },
        enumerable: true,
        configurable: true,
    });
}

function installScriptElement() {
    const proto = prototypeOf('HTMLScriptElement');
    if (!proto)
        return;
    proto.onAddToDocument = function onAddToDocument() {
        if (!loadScriptElement(this))
            awaitSource(this);
    };
}

// ---- Anchors ---------------------------------------------------------------------------------

// A game's download link: clicking it in script saves the file; no listener hears it.
function installAnchorElement() {
    const proto = prototypeOf('HTMLAnchorElement');
    if (!proto)
        return;
    proto.dispatchEvent = function dispatchEvent(event) {
        if (event && event.type === 'MouseEvents')
            native.saveToFile(this.download, this.href);
    };
    proto.pathname = '';
}

function doNothing() {}

// Runs once when the browser environment loads; nothing for a class the runtime lacks.
export function installElements() {
    const node = prototypeOf('Node');
    if (node) {
        Object.setPrototypeOf(node, eventTargetMethods);
        node.hasAttribute = function hasAttribute(name) {
            return typeof this.getAttribute === 'function' && this.getAttribute(name) !== null;
        };
    }
    const element = prototypeOf('HTMLElement');
    if (element) {
        element.scrollIntoView = doNothing;
        element.scrollIntoViewIfNeeded = doNothing;
    }
    installScriptElement();
    installAnchorElement();
    installTextInputElements(prototypeOf('HTMLInputElement'), prototypeOf('HTMLTextAreaElement'));
}
