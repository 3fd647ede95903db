// The display list's writer under node, with a native that records every buffer handed to
// nrUpdate: the words of each writer method, the flush rule at the buffer's end, strings, the
// 64-bit float padding, filters with their uniform accessors, sources and the compressed
// texture's flush order.

import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

const flushed = [];
const calls = [];
let nextId = 1;
class Handle {
    constructor() { this.nativeId = nextId++; }
}
globalThis.velmo_native = {
    global: globalThis,
    NrNode: Handle,
    NativeFilter: Handle,
    NativeRenderBuffer: Handle,
    NativeBitmapData: class extends Handle {
        addCompressTextureData(...args) { calls.push(['addCompressTextureData', flushed.length, ...args.slice(1)]); }
    },
    nrInit() { calls.push(['nrInit']); },
    nrUpdate(buffer) {
        const words = new Int32Array(buffer);
        flushed.push(Array.from(words.subarray(0, words[1])));
    },
    nrActiveBuffer(...args) { calls.push(['nrActiveBuffer', ...args]); },
    nrUpdateCallbackList(elapsed) { calls.push(['nrUpdateCallbackList', elapsed]); },
};
const errors = [];
console.error = (text) => errors.push(text);

const writer = await import('../../../../../runtime/displaylist/nativeRender.js');
writer.installNativeRender();
const N = globalThis.velmo_native;
const { NativeDisplayObject, NativeRenderSurface } = N;

// The bits of an f32 as an i32 word.
const f = (x) => new Int32Array(new Float32Array([x]).buffer)[0];
// The two words of an f64.
const d = (x) => Array.from(new Int32Array(new Float64Array([x]).buffer));

// Flushes and answers the commands of the one buffer sent (without words 0 and 1).
function take() {
    flushed.length = 0;
    N.updateNativeRender();
    assert.equal(flushed.length, 1, 'one buffer');
    return flushed[0].slice(2);
}

beforeEach(() => {
    N.updateNativeRender();
    flushed.length = 0;
    calls.length = 0;
    errors.length = 0;
});

test('the published constants and classes', () => {
    assert.equal(N.nrABIVersion, 5);
    assert.equal(N.nrMinVelmoVersion, '5.2.14');
    assert.equal(N.nrParticleABIVersion, 1);
    assert.equal(N.forHitTest, false);
    assert.equal(N.nrCreateArmatureDisplay() instanceof NativeDisplayObject, true);
    assert.equal(N.nativeRenderActive, true, 'set by the first initialisation');
    assert.deepEqual(flushed, []);
});

test('an empty buffer is never sent; a flush stores the count and the end', () => {
    N.updateNativeRender();
    assert.deepEqual(flushed, []);
    const node = new NativeDisplayObject(1);
    node.setX(1.5);
    node.setVisible(true);
    N.updateNativeRender();
    assert.deepEqual(flushed[0], [2, 8, 101, node.id, f(1.5), 118, node.id, 1]);
});

test('property, child, graphics and particle words', () => {
    const node = new NativeDisplayObject(0);
    const child = new NativeDisplayObject(1);
    const cases = [
        [() => node.addChildAt(child, 3), [3, node.id, child.id, 3]],
        [() => node.setChildrenSortMode('decreaseY'), [5, node.id, 2]],
        [() => node.setMask(null), [131, node.id, -1]],
        [() => node.setBitmapFillMode('clip'), [150, node.id, 2]],
        [() => node.setMatrix(1, 0, 0, 2, 5, 6), [125, node.id, f(1), f(0), f(0), f(2), f(5), f(6)]],
        [() => node.sortChildren(), [177, node.id]],
        [() => node.setLineStyle(0.5, 0xFF, 0.5), [155, node.id, 1, 0xFF, f(0.5)]],
        [() => node.setLineStyle(-2), [155, node.id, 0, 0, f(1)]],
        [() => node.setLineStyle('x'), [155, node.id, 0, 0, f(1)]],
        [() => node.setLineStyle(2.7), [155, node.id, 2, 0, f(1)]],
        [() => node.setBeginFill(0x102030), [152, node.id, 0x102030, f(1)]],
        [() => node.setDrawArc(1, 2, 3, 0, 1, true), [164, node.id, f(1), f(2), f(3), f(0), f(1), 1]],
        [() => node.setBeginGradientFill('linear', [0xFF0000], [0.5], [255], { a: 1, b: 0, c: 0, d: 1, tx: 2, ty: 3 }),
            [153, node.id, 0, 1, f(819.2), f(0), f(0), f(819.2), f(2), f(3), f(1), (0xFF0000 << 8) | 127]],
        [() => node.setStartToParticle([10, 1000]), [904, node.id, 2, f(10), f(1000)]],
        [() => node.setStopToParticle(false), [903, node.id, 0]],
    ];
    for (const [write, words] of cases) {
        write();
        assert.deepEqual(take(), words, write.toString());
    }
});

test('text strings: lengths, NUL, surrogate pairs and lone surrogates', () => {
    const text = new NativeDisplayObject(7);
    const cases = [
        ['abc', 1, [0x61, 0x62, 0x63]],
        ['abcd', 2, [0x61, 0x62, 0x63, 0x64]],
        ['a\u0000b', 1, [0x61]],
        ['\u{1F600}', 2, [0xF0, 0x9F, 0x98, 0x80]],
        ['\uD800x', 2, [0xED, 0xA0, 0x80, 0x78]],
        ['\uDC00', 1, [0xED, 0xB0, 0x80]],
    ];
    for (const [value, words, bytes] of cases) {
        text.setText(value);
        const out = take();
        assert.deepEqual(out.slice(0, 4), [151, text.id, words, 10], JSON.stringify(value));
        const got = new Uint8Array(new Int32Array(out.slice(4)).buffer);
        assert.deepEqual(Array.from(got.subarray(0, bytes.length + 1)), [...bytes, 0], JSON.stringify(value));
        assert.equal(out.length, 4 + words);
    }
    text.setFontFamily('');
    text.setTextFieldWidth(NaN);
    assert.deepEqual(take(), [151, text.id, 1, 3, f(-1)], 'an empty family writes nothing');
});

test('text flow: styled and plain runs', () => {
    const text = new NativeDisplayObject(7);
    text.setTextFlow([{ text: 'ab', style: { textColor: 0xFF, bold: true, fontFamily: 'Sans' } }, { text: 'c' }]);
    const out = take();
    // L = 1 + (1 + 7 + 2 + 1) + (1 + 1)
    assert.deepEqual(out.slice(0, 7), [151, text.id, 14, 27, 2, 1, 0xFF]);
    assert.deepEqual(out.slice(7, 13), [-1, f(-1), f(-1), 1, -1, 0]);
    assert.equal(out.length, 4 + 14);
    assert.equal(out[4 + 12], 0, 'the plain run has flag 0');
});

test('filters: the blur split, the uniform block, and accessors with and without pad', () => {
    const node = new NativeDisplayObject(1);
    const blur = { type: 'blur', $blurX: 0, $blurY: 4, blurXFilter: { $id: 41 }, blurYFilter: { $id: 42 } };
    const both = { type: 'blur', $blurX: 2, $blurY: 4, blurXFilter: { $id: 41 }, blurYFilter: { $id: 42 } };
    node.setFilters([blur, { $id: 7 }]);
    node.setFilters([both]);
    node.setFilters(null);
    assert.deepEqual(take(), [134, node.id, 2, 42, 7, 134, node.id, 2, 41, 42, 134, node.id, 0]);

    const custom = { type: 'custom', $vertexSrc: 'v', $fragmentSrc: 'f', $uniforms: { a: 1, v: [1, 2], p: { x: 3, y: 4, q: 9 } } };
    NativeDisplayObject.createFilter(custom);
    NativeDisplayObject.setDataToFilter(custom);
    let out = take();
    const names = new Uint8Array(new Int32Array(out.slice(5, 7)).buffer);
    assert.deepEqual(out.slice(0, 5), [174, custom.$id, 4, 0x76, 0x66]);
    assert.equal(new TextDecoder().decode(names.subarray(0, 6)), 'a v p ');
    const block = out.slice(7);
    // 175 at word 9 of the buffer: count at 11, the first double at 12 needs no pad word.
    assert.deepEqual(block.slice(0, 3), [175, custom.$id, 8]);
    assert.deepEqual(block.slice(3, 5), d(1));
    assert.equal(block.length, 3 + 16);
    assert.deepEqual(block.slice(block.length - 2), d(4));

    custom.uniforms.a = 5;
    custom.uniforms.v[1] = 2;  // unchanged: nothing sent
    custom.uniforms.v[0] = 8;
    out = take();
    // First 173 at word 2: index, count, then the double at 6 (even): no pad.
    assert.deepEqual(out.slice(0, 4), [173, custom.$id, 0, 1]);
    assert.deepEqual(out.slice(4, 6), d(5));
    // Second 173 at word 8: double at 12 (even) again.
    assert.deepEqual(out.slice(6, 10), [173, custom.$id, 1, 2]);
    assert.deepEqual(out.slice(10, 14), [...d(8), ...d(2)]);
    node.setX(0);  // word 2..4: the next 173 starts at 5, its double at 9 is padded to 10
    custom.uniforms.a = 6;
    out = take();
    assert.deepEqual(out.slice(3, 8), [173, custom.$id, 0, 1, 0]);
    assert.deepEqual(out.slice(8, 10), d(6));

    // An empty list has no pad word wherever it starts: the reader skips one only before a
    // first value, and a word too many would be read as the next command.
    node.setX(0);  // the 173s start at 5 and 9, their counts at 8 and 12
    custom.uniforms.a = {};
    custom.uniforms.a = 'abc';
    out = take();
    assert.deepEqual(out.slice(3), [173, custom.$id, 0, 0, 173, custom.$id, 0, 0]);
    const plain = { type: 'colorTransform', $uniforms: {} };
    NativeDisplayObject.createFilter(plain);
    node.setX(0);  // the 174 takes words 5 to 10, the 175 starts at 11
    NativeDisplayObject.setDataToFilter(plain);
    out = take();
    assert.equal(out.length, 3 + 6 + 3);
    assert.deepEqual(out.slice(9), [175, plain.$id, 0]);
});

test('textures: region, binding and grid; a texture without source binds nothing', () => {
    const node = new NativeDisplayObject(1);
    const texture = {
        $bitmapData: { $id: 9, source: { $nrImageId: 3 } },
        bitmapX: 1, bitmapY: 2, bitmapWidth: 3, bitmapHeight: 4, offsetX: 0, offsetY: 0,
        textureWidth: 3, textureHeight: 4, sourceWidth: 64, sourceHeight: 64, rotated: true,
        scale9Grid: { x: 1, y: 1, width: 1, height: 2 },
    };
    node.setTexture(texture);
    const out = take();
    assert.deepEqual(out.slice(0, 2), [167, node.id]);
    assert.equal(out[12], 1, 'rotated');
    assert.deepEqual(out.slice(13, 16), [168, node.id, 9]);
    assert.deepEqual(out.slice(16), [124, node.id, f(1), f(1), f(1), f(2)]);
    node.setTexture({ $bitmapData: { $id: 9 } });
    assert.deepEqual(take(), [168, node.id, 0]);
});

test('sources of every kind, the unnameable one, and the compressed flush order', () => {
    const data = new N.NativeBitmapData();
    const cases = [
        [null, [166, data.nativeId, -1]],
        [{ $nrImageId: 5 }, [166, data.nativeId, 0, 5]],
        [{ $nrRenderTextureId: 6 }, [166, data.nativeId, 1, 6]],
        [{ $nativeBitmapData: { nativeId: 77 } }, [166, data.nativeId, 3, 77]],
    ];
    for (const [source, words] of cases) {
        NativeDisplayObject.setSourceToNativeBitmapData(data, source);
        assert.deepEqual(take(), words);
    }
    flushed.length = 0;
    NativeDisplayObject.setSourceToNativeBitmapData(data, { nothing: true });
    NativeDisplayObject.setSourceToNativeBitmapData(data, new ArrayBuffer(4));
    N.updateNativeRender();
    assert.deepEqual(flushed, []);
    assert.deepEqual(errors, ['-----bitmapData source error-----']);

    const node = new NativeDisplayObject(1);
    node.setX(3);
    NativeDisplayObject.setSourceToNativeBitmapData(data, { glInternalFormat: 0x8D64, byteArray: new Uint8Array(8), width: 4, height: 4, level: 0 });
    assert.equal(flushed.length, 1, 'the earlier commands went first');
    assert.deepEqual(calls.at(-1), ['addCompressTextureData', 1, 4, 4, 0, 0x8D64]);
});

test('meshes count three commands', () => {
    const mesh = new NativeDisplayObject(12);
    mesh.setDataToMesh([0, 0, 1, 0], [0, 0, 1, 1], [0, 1, 0]);
    N.updateNativeRender();
    assert.equal(flushed[0][0], 3);
    assert.deepEqual(flushed[0].slice(2, 5), [144, mesh.id, 4]);
});

test('a command that would pass word 800,000 flushes first and starts at word 2', () => {
    const node = new NativeDisplayObject(1);
    // 2 + 3n words: after 266,665 setX the next free word is 799,997; one more fits exactly
    // (800,000 is not below 799,997 + 3), the one after does not.
    for (let k = 0; k < 266666; k++)
        node.setX(k);
    assert.equal(flushed.length, 0);
    node.setX(-1);
    assert.equal(flushed.length, 1);
    assert.equal(flushed[0][1], 800000);
    assert.deepEqual(take(), [101, node.id, f(-1)]);
});

test('surfaces, buffers and the per-frame tick', () => {
    const root = new NativeRenderSurface(null, 0, 0, true);
    const other = new NativeRenderSurface(null, 8, 4, false);
    assert.equal(root.$nrRenderTextureId, 0);
    assert.equal(root.width, 1);
    assert.ok(other.$nrRenderTextureId > 0);
    N.activateBuffer({ surface: other, width: 8, height: 4 });
    globalThis.rootWebGLBuffer = { width: 30, height: 20 };
    N.activateBuffer(null);
    assert.deepEqual(calls, [['nrActiveBuffer', other.$nrRenderTextureId, 8, 4], ['nrActiveBuffer', 0, 30, 20]]);
    let frame = null;
    globalThis.requestAnimationFrame = (fn) => { frame = fn; };
    const order = [];
    N.addModuleCallback(function first() { order.push(this.name); }, { name: 'a' });
    N.addModuleCallback(function second() { order.push(this.name); }, { name: 'b' });
    N.initNativeRender();
    N.initNativeRender();
    assert.deepEqual(order, ['a', 'b']);
    frame();
    assert.equal(calls.at(-1)[0], 'nrUpdateCallbackList');
});
