// Touch and click events from the runtime's "onTouch" (type, ids, xs, ys). Events go only to the
// targets registered per type: the canvas's addEventListener registers it (one entry per call) and
// removeEventListener unlists it for that type.

import { native } from './native.js';
import { Event, addEventListener, removeEventListener, dispatch } from './events.js';

const TOUCH_TYPES = ['touchstart', 'touchend', 'touchmove', 'touchcancel'];
const CLICK = 4;

const targetLists = new Map([
    ['click', []],
    ['touchstart', []],
    ['touchend', []],
    ['touchmove', []],
    ['touchcancel', []],
]);


export function addTouchTarget(type, target) {
    const list = targetLists.get(type);
    if (list !== undefined)
        list.push(target);
}

export function removeTouchTarget(type, target) {
    const list = targetLists.get(type);
    if (list === undefined)
        return;
    for (let i = list.length - 1; i >= 0; i--) {
        if (list[i] === target)
            list.splice(i, 1);
    }
}

function makeTouch(id, x, y) {
    return {
        identifier: id,
        screenX: x, clientX: x, pageX: x,
        screenY: y, clientY: y, pageY: y,
        radiusX: 2, radiusY: 2, rotationAngle: 0, force: 1,
    };
}

function copyTouch(touch) {
    return Object.assign({}, touch);
}

// The touches down, kept across a sequence of touch calls (types 0 start, 1 end, 2 move,
// 3 cancel): update answers the call's changed touches and every touch still down, made by
// `make` (id, x, y).
export class ActiveTouches {
    constructor(make) {
        this.make = make;
        this.active = [];  // indexed by identifier
        this.downCount = 0;
    }

    update(type, ids, xs, ys) {
        const changedTouches = [];
        for (let i = 0; i < ids.length; i++) {
            const id = ids[i];
            const touch = this.make(id, xs[i], ys[i]);
            changedTouches.push(touch);
            if (type === 0) {
                this.downCount++;
                this.active[id] = copyTouch(touch);
            } else if (type === 2) {
                this.active[id] = copyTouch(touch);
            } else {
                this.downCount--;
                delete this.active[id];
            }
        }
        const touches = [];
        if (this.downCount === 0)
            this.active = [];
        else
            this.active.forEach(function (touch) { touches.push(copyTouch(touch)); });
        return { touches, changedTouches };
    }
}

const pageTouches = new ActiveTouches(makeTouch);

function dispatchToTargets(type, event) {
    const list = targetLists.get(type).slice();
    for (let i = 0; i < list.length; i++)
        dispatch(list[i], event, false);
    return list.length;
}

// Types 0 touchstart, 1 touchend, 2 touchmove, 3 touchcancel, 4 click. Answers the number of
// targets reached.
export function onTouch(type, ids, xs, ys) {
    if (type === CLICK) {
        const x = xs[0];
        const y = ys[0];
        const click = new Event('click', { x, clientX: x, pageX: x, y, clientY: y, pageY: y });
        return dispatchToTargets('click', click);
    }
    const name = TOUCH_TYPES[type];
    if (name === undefined)
        return 0;
    const { touches, changedTouches } = pageTouches.update(type, ids, xs, ys);
    const event = new Event(name, {
        touches, targetTouches: touches, changedTouches, pageX: xs[0], pageY: ys[0],
    });
    return dispatchToTargets(name, event);
}

function canvasAddEventListener(type, listener) {
    addEventListener.call(this, type, listener);
    addTouchTarget(type, this);
}

function canvasRemoveEventListener(type, listener) {
    removeEventListener.call(this, type, listener);
    removeTouchTarget(type, this);
}

// Canvas elements listen through the touch lists; the canvas class comes from the runtime (a
// native constructor, which is an object rather than a function to typeof).
export function installCanvasTouchTargets() {
    const Canvas = native.HTMLCanvasElement;
    if (Canvas === undefined || Canvas === null || typeof Canvas.prototype !== 'object')
        return;
    Canvas.prototype.addEventListener = canvasAddEventListener;
    Canvas.prototype.removeEventListener = canvasRemoveEventListener;
}
