// The game framework's FPS display, replaced once by one that sends its lines to the FPS board.
// The module is imported on its own here: nothing in the browser environment's start calls it,
// the main canvas's first set-up does.

import { test } from 'node:test';
import assert from 'node:assert/strict';

const sent = [];
globalThis.velmo_native = { global: globalThis, sendFpsLog: (text, type) => sent.push([text, type]) };
class DisplayObject {
    constructor(name) { this.name = name; }
}
class FrameworkFPSDisplay {}
globalThis.velmo = { FPSDisplay: FrameworkFPSDisplay, DisplayObject };

const { replaceFrameworkFpsDisplay } = await import('../../../../../runtime/engine/builtin/scripts/env/fpsDisplay.js');

test('the replacement is a display object that reports to the FPS board', () => {
    replaceFrameworkFpsDisplay();
    const Display = globalThis.velmo.FPSDisplay;
    assert.notEqual(Display, FrameworkFPSDisplay);
    const display = new Display('fps');
    assert.ok(display instanceof DisplayObject);
    assert.equal(display.name, 'fps', 'constructor arguments reach the base');
    assert.equal(display.fpsValue, 0);
    display.updateInfo('info line');
    display.updateWarn('warn line');
    display.updateError('error line');
    assert.deepEqual(sent, [['info line', 0], ['warn line', 1], ['error line', 2]]);
    assert.equal(display.$getFilters(), null);
    assert.equal(display.$hitTest(1, 2), null);
    assert.equal(display.$hasFlags(1), false);
    for (const name of ['addFps', 'addLog', 'update', '$doAddChild', '$setParent', '$setFlags',
        '$propagateFlagsDown', '$onAddToStage', '$onRemoveFromStage', '$getRenderNode', 'dispatchEventWith'])
        assert.equal(display[name](), undefined, name);
});

test('it is done once', () => {
    const first = globalThis.velmo.FPSDisplay;
    globalThis.velmo.FPSDisplay = FrameworkFPSDisplay;
    replaceFrameworkFpsDisplay();
    assert.equal(globalThis.velmo.FPSDisplay, FrameworkFPSDisplay);
    assert.notEqual(first, FrameworkFPSDisplay);
});
