// requestAnimationFrame and the runtime's "onTick". The callbacks pending when a tick starts are
// the frame's; callbacks requested while they run wait for the next tick. A callback that throws
// stops only itself, as in a browser: the frame's other callbacks and the frame-end flush still
// run, and the error is reported through the runtime's one error path (the engine reports what
// a timer callback throws; a zero-delay timer fires in this same tick, after the frames).

import { native } from './native.js';

let callbacks = [];
let ids = [];
let lastId = 0;
let frameEndFlush = null;

export function requestAnimationFrame(callback) {
    callbacks.push(callback);
    ids.push(++lastId);
    return lastId;
}

// Only a frame still pending can be cancelled; a frame taken by the running tick runs.
export function cancelAnimationFrame(id) {
    const at = ids.indexOf(id);
    if (at >= 0) {
        ids.splice(at, 1);
        callbacks.splice(at, 1);
    }
}

// The glbatch writer registers its flush here; it runs at the end of every tick in batch mode.
export function setFrameEndFlush(flush) {
    frameEndFlush = flush;
}

// ms: the runtime clock that performance.now reads. Answers whether any callback ran, which the
// runtime uses to decide whether the frame is presented.
export function onTick(ms) {
    const ran = callbacks.length > 0;
    if (ran) {
        const taken = callbacks;
        callbacks = [];
        ids = [];
        for (let i = 0; i < taken.length; i++) {
            try {
                taken[i](ms);
            } catch (error) {
                native.addTimer(() => { throw error; }, 0, false);
            }
        }
    }
    if (frameEndFlush !== null && native.nativeGLBatch === true)
        frameEndFlush();
    return ran;
}
