// Rejected promises that have no handler yet. The runtime calls "tickPendingReject" once per
// frame, so a rejection that gains a handler before the next frame is never reported.

import { native } from './native.js';

const pending = new Map();

function errorFor(reason) {
    if (reason instanceof Error)
        return reason;
    let text;
    try {
        text = String(reason);
    } catch (e) {
        text = Object.prototype.toString.call(reason);
    }
    return new Error(text);
}

export function trackRejection(promise, reason) {
    pending.set(promise, { reason: reason, stack: errorFor(reason) });
}

export function untrackRejection(promise) {
    if (pending.size !== 0)
        pending.delete(promise);
}

// The engine's report of one of its own promises (an async function's) rejected with no handler
// once its jobs ran: kept as the window Promise's rejections are, so a handler given before the
// next frame still takes it off (the engine's then, see promise.js), and reported once otherwise.
export function trackEngineRejection(promise, reason) {
    trackRejection(promise, reason);
}

// Each entry leaves the map before it is reported, so a report whose listener throws is not
// repeated every frame.
export function tickPendingReject() {
    if (pending.size === 0)
        return;
    for (const [promise, entry] of Array.from(pending)) {
        if (!pending.has(promise))
            continue;
        pending.delete(promise);
        native.uncaughtPromise(promise, entry.stack);
        native.onUncaughtReject(promise, entry.reason);
    }
}
