// The game framework's own FPS display, when it has one, is replaced by one that draws nothing and
// sends its lines to the runtime's FPS board. Done once, when the main canvas is first set up.

import { native, window } from './native.js';

let replaced = false;

const INFO = 0;
const WARNING = 1;
const ERROR = 2;

const DISPLAY_METHODS_DOING_NOTHING = [
    'addFps', 'addLog', 'update', '$doAddChild', '$setParent', '$setFlags', '$propagateFlagsDown',
    '$onAddToStage', '$onRemoveFromStage', '$getRenderNode', 'dispatchEventWith',
];

export function replaceFrameworkFpsDisplay() {
    if (replaced)
        return;
    replaced = true;
    const velmo = window.velmo;
    if (velmo === undefined || velmo === null || velmo.FPSDisplay === undefined)
        return;
    const DisplayObject = velmo.DisplayObject;
    class FPSDisplay extends DisplayObject {
        constructor(...args) {
            super(...args);
            this.fpsValue = 0;
        }
        updateInfo(text) { native.sendFpsLog(text, INFO); }
        updateWarn(text) { native.sendFpsLog(text, WARNING); }
        updateError(text) { native.sendFpsLog(text, ERROR); }
        $getFilters() { return null; }
        $hitTest() { return null; }
        $hasFlags() { return false; }
    }
    for (const name of DISPLAY_METHODS_DOING_NOTHING)
        FPSDisplay.prototype[name] = function () {};
    velmo.FPSDisplay = FPSDisplay;
}
