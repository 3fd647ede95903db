// Measures and draws the canvas-text cases below with @napi-rs/canvas (Skia, the drawing library
// of browser canvases) over the same font files the runtime uses, and writes the reference the
// fidelity test compares with: reference.json beside this script. Run from the repository root
// after `npm ci`:
//   node tests/runtime/graphics/text/make_reference.mjs
// For each case it records the advance width (measureText), the font's ascent and descent
// (fontBoundingBoxAscent and fontBoundingBoxDescent) and the ink box of the text drawn in black
// on the alphabetic baseline at (X, Y): the pixels whose alpha is at least INK_ALPHA, as
// [left, top, right, bottom) in canvas pixels.
//
// The Chinese face is the Simplified one of the Noto Sans CJK collection (face 2), which the
// library cannot pick from a collection: it is copied out into a font file of its own first.

import { createCanvas, GlobalFonts } from '@napi-rs/canvas';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const WIDTH = 640, HEIGHT = 256, X = 20, Y = 128, INK_ALPHA = 128;

const FONTS = {
  'DejaVu Sans': { file: '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', index: 0 },
  'Liberation Sans': { file: '/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf', index: 0 },
  'Noto Sans CJK SC': { file: '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc', index: 2 },
};

// Kerning pairs inside words: the library shapes each word apart, so a pair across a space (" T"
// in Liberation Sans) is not kerned there, while this runtime shapes the whole line as one, as
// the line layout it stands in for did, and kerns it.
const LATIN = ['AVATAR', 'Wolf', 'Toyota', 'Vy, yaw.', 'Hamburgefonstiv', 'The quick brown fox'];
const CHINESE = ['世界你好', '中文字体测试。', '汉字，标点！', '简体中文'];
const MIXED = ['Hello, 世界!', 'Score: 1234 分', 'Level 5 关卡'];

const CASES = [];
for (const font of ['DejaVu Sans', 'Liberation Sans'])
  for (const size of [16, 24, 32])
    for (const text of LATIN) CASES.push({ kind: 'latin', font, size, text });
for (const size of [16, 24, 32])
  for (const text of CHINESE) CASES.push({ kind: 'chinese', font: 'Noto Sans CJK SC', size, text });
for (const size of [24, 32])
  for (const text of MIXED) CASES.push({ kind: 'mixed', font: 'DejaVu Sans', size, text });

// One face of a TrueType/OpenType collection as a font file of its own: its table directory,
// then its tables, offsets moved to their new places (checksums are kept as they were).
function faceOfCollection(bytes, index) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (view.getUint32(0) !== 0x74746366) throw new Error('not a collection');
  const face = view.getUint32(12 + 4 * index);
  const tables = view.getUint16(face + 4);
  const headerSize = 12 + 16 * tables;
  const records = [];
  let size = headerSize;
  for (let i = 0; i < tables; i++) {
    const at = face + 12 + 16 * i;
    const record = { tag: view.getUint32(at), checksum: view.getUint32(at + 4),
                     offset: view.getUint32(at + 8), length: view.getUint32(at + 12) };
    record.newOffset = size;
    size += (record.length + 3) & ~3;
    records.push(record);
  }
  const out = new Uint8Array(size);
  const outView = new DataView(out.buffer);
  out.set(bytes.subarray(face, face + 12), 0);
  records.forEach((r, i) => {
    const at = 12 + 16 * i;
    outView.setUint32(at, r.tag);
    outView.setUint32(at + 4, r.checksum);
    outView.setUint32(at + 8, r.newOffset);
    outView.setUint32(at + 12, r.length);
    out.set(bytes.subarray(r.offset, r.offset + r.length), r.newOffset);
  });
  return out;
}

const scratch = mkdtempSync(join(tmpdir(), 'velmo-text-reference-'));
for (const [family, { file, index }] of Object.entries(FONTS)) {
  let path = file;
  if (index !== 0) {
    path = join(scratch, family.replace(/ /g, '') + '.otf');
    writeFileSync(path, faceOfCollection(readFileSync(file), index));
  }
  if (!GlobalFonts.registerFromPath(path, family)) throw new Error('cannot register ' + family);
}

function inkBox(ctx) {
  const { data } = ctx.getImageData(0, 0, WIDTH, HEIGHT);
  let left = WIDTH, top = HEIGHT, right = 0, bottom = 0;
  for (let y = 0; y < HEIGHT; y++)
    for (let x = 0; x < WIDTH; x++)
      if (data[(y * WIDTH + x) * 4 + 3] >= INK_ALPHA) {
        left = Math.min(left, x); top = Math.min(top, y);
        right = Math.max(right, x + 1); bottom = Math.max(bottom, y + 1);
      }
  return [left, top, right, bottom];
}

const canvas = createCanvas(WIDTH, HEIGHT);
const ctx = canvas.getContext('2d');
const results = CASES.map((c) => {
  ctx.clearRect(0, 0, WIDTH, HEIGHT);
  ctx.font = `${c.size}px "${c.font}"`;
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  ctx.fillStyle = '#000';
  const metrics = ctx.measureText(c.text);
  ctx.fillText(c.text, X, Y);
  return { ...c, width: metrics.width, ascent: metrics.fontBoundingBoxAscent,
           descent: metrics.fontBoundingBoxDescent, ink: inkBox(ctx) };
});

const reference = {
  generator: 'tests/runtime/graphics/text/make_reference.mjs',
  library: '@napi-rs/canvas',
  canvas: [WIDTH, HEIGHT], origin: [X, Y], inkAlpha: INK_ALPHA,
  fonts: FONTS,
  cases: results,
};
writeFileSync(join(here, 'reference.json'), JSON.stringify(reference, null, 1) + '\n');
console.log(`wrote ${results.length} cases to ${join(here, 'reference.json')}`);
