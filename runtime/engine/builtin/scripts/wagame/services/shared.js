// Small helpers the services share.

import { setTimeout } from '../../env/timers.js';
import { succeedLater } from '../callbacks.js';

// "On a later turn": a timer of no delay, so a callback never runs inside the call that caused it.
export function later(f) {
    setTimeout(f, 0);
}

// The type a parameter error names: "Undefined", "Null", "Number", "Object", ...
export function typeName(value) {
    return Object.prototype.toString.call(value).slice(8, -1);
}

// An API that does its effect with the options (an empty object when none were given) and then
// succeeds on a later turn under its name.
export function answering(name, effect) {
    return function (o) {
        effect(o || {});
        succeedLater(o, name, name);
    };
}
