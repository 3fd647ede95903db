// setTimeout and setInterval over the runtime's timer list. The runtime counts timers in whole
// milliseconds and fires them once per frame, after the animation frames; ids come from it too.

import { native, window } from './native.js';

// What the runtime calls when the timer fires: it passes no arguments and ignores the result.
function timerCallback(handler, extra) {
    if (typeof handler === 'string' || handler instanceof String) {
        const text = String(handler);
        // Looked up when the timer fires, so a world that later takes eval away keeps it away.
        return function () { (0, window.eval)(text); };
    }
    if (typeof handler === 'function' && extra.length > 0)
        return function () { handler.apply(null, extra); };
    return handler;
}

export function setTimeout(handler, delay, ...extra) {
    return native.addTimer(timerCallback(handler, extra), delay, false);
}

export function setInterval(handler, delay, ...extra) {
    return native.addTimer(timerCallback(handler, extra), delay, true);
}

// clearTimeout and clearInterval: one timer list, one function.
export function clearTimer(id) {
    native.removeTimer(id);
}
