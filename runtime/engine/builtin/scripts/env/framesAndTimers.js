// The frame, timer and Promise globals and the runtime's per-frame calls that drive them: the
// browser environment installs them, and so does the mini-game adapter when it runs alone.

import { native, window } from './native.js';
import { setTimeout, setInterval, clearTimer } from './timers.js';
import { requestAnimationFrame, cancelAnimationFrame, onTick } from './animationFrame.js';
import { tickPendingReject, trackEngineRejection } from './rejections.js';
import { Promise, dropStoppedFlush } from './promise.js';

export function installFramesAndTimers() {
    window.requestAnimationFrame = requestAnimationFrame;
    window.cancelAnimationFrame = cancelAnimationFrame;
    window.setTimeout = setTimeout;
    window.setInterval = setInterval;
    window.clearTimeout = clearTimer;
    window.clearInterval = clearTimer;
    if (native.jsengine === 'jsc')
        window.Promise = Promise;
    native.onTick = function (ms) {
        dropStoppedFlush();
        return onTick(ms);
    };
    native.tickPendingReject = tickPendingReject;
    native.trackEngineRejection = trackEngineRejection;
}
