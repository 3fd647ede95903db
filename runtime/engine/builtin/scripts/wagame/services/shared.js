// Small helpers the services share.

import { setTimeout } from '../../env/timers.js';
import { succeedLater } from '../callbacks.js';

// "On a later turn": a timer of no delay, so a callback never runs inside the call that caused it.
export function later(f) {
    setTimeout(f, 0);
}

// An API that does its effect with the options (an empty object when none were given) and then
// succeeds on a later turn under its name.
export function answering(name, effect) {
    return function (o) {
        effect(o || {});
        succeedLater(o, name, name);
    };
}
