// The runtime's calls into the game (resume, pause, resize, errors, rejections, touches), wrapped
// so that the browser environment's handler (mode 2) runs first and the adapter then tells the
// game through the bus.

import { native } from '../env/native.js';
import { ActiveTouches } from '../env/touch.js';
import { bus } from './bus.js';

const TOUCH_EVENTS = ['touchStart', 'touchEnd', 'touchMove', 'touchCancel'];
const TOUCH_TYPES = ['touchstart', 'touchend', 'touchmove', 'touchcancel'];
const CLICK = 4;

const loadedAt = native.performanceNow();

function makeTouch(id, x, y) {
    return { identifier: id, clientX: x, clientY: y, pageX: x, pageY: y };
}

const touches = new ActiveTouches(makeTouch);

// The previous handler's answer; an exception there is logged, never lost in the adapter's part.
function callPrevious(previous, args) {
    if (typeof previous !== 'function')
        return undefined;
    try {
        return previous.apply(native, args);
    } catch (error) {
        console.error(error);
        return undefined;
    }
}

function errorRecord(error) {
    const stack = error instanceof Error && error.stack ? String(error.stack) : '';
    let message;
    try {
        message = error === null || error === undefined ? String(error) : error.toString();
    } catch (e) {
        message = String(e);
    }
    return { message: message, stack: stack };
}

// launchOptions () gives what "show" carries.
export function wrapNativeHandlers(launchOptions) {
    const previous = {
        onResume: native.onResume, onPause: native.onPause, onResize: native.onResize,
        onError: native.onError, onUncaughtReject: native.onUncaughtReject, onTouch: native.onTouch,
    };
    native.onResume = function onResume() {
        callPrevious(previous.onResume, arguments);
        bus.emit('show', launchOptions());
    };
    native.onPause = function onPause() {
        callPrevious(previous.onPause, arguments);
        bus.emit('hide');
    };
    native.onResize = function onResize(width, height) {
        callPrevious(previous.onResize, arguments);
        bus.emit('windowResize', { windowWidth: width, windowHeight: height });
    };
    native.onError = function onError(error) {
        callPrevious(previous.onError, arguments);
        bus.emit('error', errorRecord(error));
    };
    native.onUncaughtReject = function onUncaughtReject(promise, reason) {
        callPrevious(previous.onUncaughtReject, arguments);
        bus.emit('unhandledRejection', { promise: promise, reason: reason });
    };
    native.onTouch = function onTouch(type, ids, xs, ys) {
        const reached = callPrevious(previous.onTouch, arguments);
        if (reached > 0 || type === CLICK)
            return reached;
        const event = TOUCH_EVENTS[type];
        if (event === undefined || !ids)
            return reached;
        const lists = touches.update(type, ids, xs, ys);
        bus.emit(event, {
            type: TOUCH_TYPES[type],
            touches: lists.touches,
            changedTouches: lists.changedTouches,
            timeStamp: native.performanceNow() - loadedAt,
        });
        return reached;
    };
}
