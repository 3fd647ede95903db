// Runs one scene through the display list's writer under node, with a native that only counts
// the handles made and keeps the buffers handed to nrUpdate, and writes both as JSON:
//   node writeScene.mjs <out.json> <scene code>
// The code sees `N` (velmo_native with the writer installed), `D` (NativeDisplayObject) and
// `node(type)`; ids count from 1 per kind of handle, as a fresh display list's tables do.
import { writeFileSync } from 'node:fs';

const made = { nodes: [], filters: 0, data: 0, buffers: [] };
globalThis.velmo_native = {
    global: globalThis,
    NrNode: class { constructor(type) { made.nodes.push(type); this.nativeId = made.nodes.length; } },
    NativeFilter: class { constructor() { this.nativeId = ++made.filters; } },
    NativeBitmapData: class {
        constructor() { this.nativeId = ++made.data; }
        addCompressTextureData() {}
    },
    NativeRenderBuffer: class { constructor() { this.nativeId = 1; } },
    nrInit() {},
    nrUpdate(buffer) {
        const words = new Uint32Array(buffer);
        made.buffers.push(Array.from(words.subarray(0, words[1])));
    },
    nrActiveBuffer() {},
    nrUpdateCallbackList() {},
};

const writer = await import('../../../../runtime/displaylist/nativeRender.js');
writer.installNativeRender();
const N = globalThis.velmo_native;
N.updateNativeRender();
const D = N.NativeDisplayObject;
new Function('N', 'D', 'node', process.argv[3])(N, D, (type) => new D(type));
N.updateNativeRender();
writeFileSync(process.argv[2], JSON.stringify(made));
