// The glbatch writer's flush registered with the animation frames runs at the end of every tick in
// batch mode, whether or not frames ran. The writer is not in the browser environment yet, so the
// module is imported on its own.

import { test } from 'node:test';
import assert from 'node:assert/strict';

globalThis.velmo_native = { global: globalThis, nativeGLBatch: true };

const { onTick, requestAnimationFrame, setFrameEndFlush } =
    await import('../../../../../runtime/engine/builtin/scripts/env/animationFrame.js');

test('the flush follows the frames, also when none ran', () => {
    const order = [];
    setFrameEndFlush(() => order.push('flush'));
    assert.equal(onTick(0), false);
    requestAnimationFrame(() => order.push('frame'));
    assert.equal(onTick(16), true);
    assert.deepEqual(order, ['flush', 'frame', 'flush']);
});

test('a callback that throws does not skip the flush', () => {
    const order = [];
    globalThis.velmo_native.addTimer = () => order.push('reported');
    setFrameEndFlush(() => order.push('flush'));
    requestAnimationFrame(() => { throw new Error('frame'); });
    assert.equal(onTick(16), true);
    assert.deepEqual(order, ['reported', 'flush']);
});

test('without batch mode nothing is flushed', () => {
    let flushed = 0;
    setFrameEndFlush(() => flushed++);
    globalThis.velmo_native.nativeGLBatch = false;
    onTick(0);
    assert.equal(flushed, 0);
});
