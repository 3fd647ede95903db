// The window's document as far as the environment itself needs it: its ready state, its events and
// createEvent. The DOM glue builds the rest of the document on this object.

import { createEvent, dispatchNew, eventTargetMethods } from './events.js';

function makeDocument() {
    let readyState = 'loading';
    const document = Object.create(eventTargetMethods);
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
    document.createEvent = createEvent;
    return document;
}

export const document = makeDocument();
