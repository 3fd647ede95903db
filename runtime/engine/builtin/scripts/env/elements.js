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

// Scripts inserted with async = false run in the order they were inserted, each once it and
// every one before it has arrived, as a browser's "in order as soon as possible" list: an engine's
// loader appends the engine and then the game, whatever order their downloads end in. Each entry
// is an element's turn, `run` set when its download has ended (with its script or its failure).
const inOrder = [];
let runningInOrder = false;

// A script that inserts and at once hears of another leaves it to the loop already running, so
// each one's load is told before the next one runs. A handler that throws does not hold up the
// scripts after it: the first error is thrown once the arrived ones have run, for the caller to
// report.
function runArrivedInOrder() {
    if (runningInOrder)
        return;
    runningInOrder = true;
    let failure = null;
    while (inOrder.length > 0 && inOrder[0].run) {
        const turn = inOrder.shift();
        try {
            turn.run();
        } catch (error) {
            failure = failure || { error };
        }
    }
    runningInOrder = false;
    if (failure)
        throw failure.error;
}

// The document downloads it as it does the page's own scripts: code, so only from a trusted URL
// (https, or http on this machine), on every redirect too. One left async (the default for an
// inserted script) runs as it arrives; one set async = false waits for its turn, and a failed one
// tells its error in its turn too.
function downloadScript(element, url) {
    const turn = element.async === false ? { run: null } : null;
    if (turn)
        inOrder.push(turn);
    const settle = (run) => {
        if (!turn) {
            run();
            return;
        }
        turn.run = run;
        runArrivedInOrder();
    };
    const document = native.DomParser;
    if (!document || typeof document.loadScript !== 'function') {
        settle(() => failScript(element, url, 0));
        return;
    }
    document.loadScript(url, {
        onSuccess(loadedUrl) {
            settle(() => {
                native.require(loadedUrl);
                dispatchNew(element, 'load', undefined, false);
            });
        },
        onError(resultText) {
            let result = {};
            try {
                result = JSON.parse(resultText);
            } catch (error) {
                result = { url, code: 0 };
            }
            settle(() => failScript(element, result.url || url, result.code));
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
