// The adapter's pure modules on their own under node: the callback conventions' texts and checks,
// and path normalisation.

import { test } from 'node:test';
import assert from 'node:assert/strict';

const timers = [];
globalThis.velmo_native = {
    global: globalThis,
    addTimer(callback, delay) { timers.push([callback, delay]); return timers.length; },
};

const scripts = '../../../../../runtime/engine/builtin/scripts/wagame/';
const { succeed, fail, succeedLater, failLater, checkString, checkObject } = await import(scripts + 'callbacks.js');
const { normalizePath } = await import(scripts + 'path.js');
const { Emitter } = await import(scripts + 'emitter.js');

function recorder() {
    const calls = [];
    const o = {};
    for (const kind of ['success', 'fail', 'complete'])
        o[kind] = (result) => calls.push([kind, result]);
    return { o, calls };
}

test('succeed and fail: the result and name make errMsg', () => {
    const table = [
        // [settle, result, name, errMsg, callbacks called]
        [succeed, 'getFoo', undefined, 'getFoo:ok', ['success', 'complete']],
        [succeed, 'getFoo', 'ignored', 'getFoo:ok', ['success', 'complete']],
        [succeed, 5, 'api', 'api:ok', ['success', 'complete']],
        [succeed, null, undefined, 'ok', ['success', 'complete']],
        [succeed, { errMsg: 'kept' }, 'api', 'kept', ['success', 'complete']],
        [fail, 'getFoo', undefined, 'getFoo:fail', ['fail', 'complete']],
        [fail, {}, 'api', 'api:fail', ['fail', 'complete']],
        [fail, undefined, undefined, 'fail', ['fail', 'complete']],
    ];
    for (const [settle, result, name, errMsg, kinds] of table) {
        const { o, calls } = recorder();
        settle(o, result, name);
        assert.deepEqual(calls.map((c) => c[0]), kinds, errMsg);
        assert.equal(calls[0][1].errMsg, errMsg);
        assert.equal(calls[0][1], calls[1][1], 'one record for both callbacks');
    }
    const record = { data: 1 };
    const { o } = recorder();
    assert.equal(succeed(o, record, 'api'), record, 'an object result is the record itself');
    assert.doesNotThrow(() => succeed(undefined, 'x'), 'no options');
    assert.doesNotThrow(() => fail({ fail: 'not a function' }, 'x'));
});

test('the deferred forms wait for a timer turn, and only for someone listening', () => {
    timers.length = 0;
    const { o, calls } = recorder();
    succeedLater(o, 'a');
    failLater(o, 'b');
    succeedLater({ fail() {} }, 'c');
    failLater({ success() {} }, 'd');
    succeedLater(undefined, 'e');
    failLater(null, 'f');
    assert.equal(timers.length, 2);
    assert.deepEqual(timers.map((t) => t[1]), [0, 0]);
    assert.deepEqual(calls, []);
    timers.forEach((t) => t[0]());
    assert.deepEqual(calls.map((c) => [c[0], c[1].errMsg]),
        [['success', 'a:ok'], ['complete', 'a:ok'], ['fail', 'b:fail'], ['complete', 'b:fail']]);
});

test('the string and object checks fail with the type they found', () => {
    const table = [
        // [check, value, passes, text]
        [checkString, 'x', true],
        [checkString, 5, false, 'parameter.key should be String instead of Number:fail'],
        [checkString, undefined, false, 'parameter.key should be String instead of Undefined:fail'],
        [checkString, null, false, 'parameter.key should be String instead of Null:fail'],
        [checkObject, {}, true],
        [checkObject, [], true],
        [checkObject, null, false, 'parameter.key should be Object instead of Null:fail'],
        [checkObject, 'x', false, 'parameter.key should be Object instead of String:fail'],
        [checkObject, () => {}, false, 'parameter.key should be Object instead of Function:fail'],
    ];
    for (const [check, value, passes, text] of table) {
        const { o, calls } = recorder();
        o.key = value;
        assert.equal(check('api', o, 'key'), passes, String(value));
        assert.deepEqual(calls.map((c) => c[1].errMsg), passes ? [] : [text, text]);
    }
    assert.equal(checkString('api', undefined, 'key'), false, 'no options at all');
});

test('paths: dots and empty segments go, and nothing climbs above the root', () => {
    const table = [
        ['lib/a', 'lib/a'],
        ['lib/./a', 'lib/a'],
        ['lib//a/', 'lib/a'],
        ['lib/x/../a', 'lib/a'],
        ['../a', 'a'],
        ['lib/../../../etc/passwd', 'etc/passwd'],
        ['..', ''],
        ['', ''],
    ];
    for (const [path, normal] of table)
        assert.equal(normalizePath(path), normal, path);
});

test('the emitter: a function as type, and emitting with no listeners', () => {
    const emitter = new Emitter();
    assert.throws(() => emitter.on(() => {}, () => {}), { message: 'event type undefined' });
    assert.throws(() => emitter.on('a', {}), { message: 'on only accepts instances of Function' });
    assert.throws(() => emitter.off('a', 1), { message: 'off only takes instances of Function' });
    assert.equal(emitter.emit('nothing', 1), false);
    const args = [];
    const listener = function (...given) { args.push([this === listener, given]); };
    emitter.on('a', listener);
    emitter.emit('a', 1, 2, 3);
    assert.deepEqual(args, [[true, [1, 2]]], 'up to two arguments');
    emitter.off('a', () => {});
    assert.equal(emitter.listeners('a').length, 1, 'another function removes nothing');
    emitter.off('a', listener);
    assert.equal(emitter.emit('a'), false, 'the single listener gone, the type is empty');
});
