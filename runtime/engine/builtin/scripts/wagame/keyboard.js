// The keyboard over the runtime's text input ("wxnotify" reports). Requests made while the
// keyboard is on its way up wait in one list; a hide moves a waiting list to a queue, so each
// height report answers the oldest requests first.

import { native } from '../env/native.js';
import { bus } from './bus.js';
import { succeedLater, failLater } from './callbacks.js';

const SHOW_MODE = 3;
const HEIGHT = 1;
const INPUT = 2;
const CONFIRM = 3;
const COMPLETE = 4;

let height = 0;
let waiting = [];
const queue = [];

function textInput() {
    return native.textInput || null;
}

function wxnotify(kind, value) {
    if (kind === HEIGHT) {
        let answered;
        if (queue.length > 0) {
            answered = queue.shift();
        } else {
            answered = waiting;
            waiting = [];
        }
        height = value;
        for (let i = 0; i < answered.length; i++) {
            if (height > 0)
                succeedLater(answered[i], { height: height }, 'showKeyboard');
            else
                failLater(answered[i], { height: height }, 'showKeyboard');
        }
    } else if (kind === INPUT) {
        bus.emit('keyboardInput', { value: value });
    } else if (kind === CONFIRM) {
        bus.emit('keyboardConfirm', { value: value, inputId: 0 });
    } else if (kind === COMPLETE) {
        height = 0;
        bus.emit('keyboardComplete', { value: value });
    }
}

// The text input reports to us once the adapter is loaded.
export function installKeyboard() {
    const input = textInput();
    if (input)
        input.wxnotify = wxnotify;
}

export function showKeyboard(o) {
    if (height > 0 && waiting.length === 0) {
        succeedLater(o, { height: height }, 'showKeyboard');
        return;
    }
    waiting.push(o);
    const input = textInput();
    if (waiting.length === 1 && input)
        input.show(SHOW_MODE, -1, JSON.stringify(o === undefined ? {} : o));
}

export function hideKeyboard(o) {
    if (waiting.length > 0) {
        queue.push(waiting);
        waiting = [];
    }
    const input = textInput();
    if (input)
        input.hide();
    height = 0;
    succeedLater(o, undefined, 'hideKeyboard');
}

export function updateKeyboard(o) {
    const input = textInput();
    const value = o !== null && typeof o === 'object' ? o.value : undefined;
    if (input)
        input.setText(value === undefined ? '' : String(value), 0);
    succeedLater(o, undefined, 'updateKeyboard');
}
