// Uncaught script errors and unhandled rejections, as the runtime reports them to the page.

import { window } from './native.js';
import { dispatchNew } from './events.js';

// An error may be any thrown value, null included.
function field(error, name) {
    return error !== null && error !== undefined ? error[name] : undefined;
}

export function onError(error) {
    const message = field(error, 'message');
    const sourceURL = field(error, 'sourceURL');
    const line = field(error, 'line');
    const column = field(error, 'column');
    if (typeof window.onerror === 'function')
        window.onerror(message, sourceURL, line, column, error);
    // The engine logs the error itself: a window nobody listens on adds no line of its own.
    dispatchNew(window, 'error',
        { message, filename: sourceURL, lineno: line, colno: column, error }, true, true);
}

export function onUncaughtReject(promise, reason) {
    dispatchNew(window, 'unhandledrejection', { promise, reason }, false);
}
