// The process-wide event bus: the shell's global events and the life-cycle, touch and keyboard
// events reach the game's wx.onX listeners through it.

import { Emitter } from './emitter.js';

export const bus = new Emitter();

// The on/off pair of wx functions that listen on the bus for one event.
export function busListeners(event) {
    return [
        function (listener) { bus.on(event, listener); },
        function (listener) { bus.off(event, listener); },
    ];
}
