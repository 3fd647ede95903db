// Draws every scene of scenes.json with @napi-rs/canvas (Skia, the drawing library of browser
// canvases) and writes the reference pictures the vector renderer's picture tests compare with:
// golden/<scene>.png, 256 x 256, straight alpha. Run from the repository root after `npm ci`:
//   node tests/runtime/graphics/vector/make_references.mjs
// and look at the pictures before committing them.

import { createCanvas } from '@napi-rs/canvas';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const size = 256;

function gradient(ctx, op) {
  const stops = op[op.length - 1];
  const g = op[0] === 'linearGradient'
    ? ctx.createLinearGradient(op[2], op[3], op[4], op[5])
    : ctx.createRadialGradient(op[2], op[3], op[4], op[5], op[6], op[7]);
  for (const [offset, colour] of stops) g.addColorStop(offset, colour);
  if (op[1] === 'fill') ctx.fillStyle = g; else ctx.strokeStyle = g;
}

// A composite cell is drawn on a canvas of its own and then laid onto the picture, so that the
// operation reaches only the cell (the scene's shapes cover the whole cell where it matters).
function play(mainCtx, ops) {
  let ctx = mainCtx;
  let cell = null;
  for (const op of ops) {
    const [name, ...args] = op;
    switch (name) {
      case 'fillStyle': ctx.fillStyle = args[0]; break;
      case 'strokeStyle': ctx.strokeStyle = args[0]; break;
      case 'linearGradient': case 'radialGradient': gradient(ctx, op); break;
      case 'lineWidth': ctx.lineWidth = args[0]; break;
      case 'lineCap': ctx.lineCap = args[0]; break;
      case 'globalAlpha': ctx.globalAlpha = args[0]; break;
      case 'composite': ctx.globalCompositeOperation = args[0]; break;
      case 'beginCell': {
        const [x, y, w, h] = args;
        const canvas = createCanvas(w, h);
        cell = { canvas, x, y };
        ctx = canvas.getContext('2d');
        ctx.translate(-x, -y);
        break;
      }
      case 'endCell':
        mainCtx.drawImage(cell.canvas, cell.x, cell.y);
        ctx = mainCtx;
        cell = null;
        break;
      case 'arc': ctx.arc(args[0], args[1], args[2], args[3], args[4], args[5]); break;
      default:
        if (typeof ctx[name] !== 'function') throw new Error(`unknown operation ${name}`);
        ctx[name](...args);
    }
  }
}

const scenes = JSON.parse(readFileSync(join(here, 'scenes.json'), 'utf8'));
for (const scene of scenes) {
  const canvas = createCanvas(size, size);
  const ctx = canvas.getContext('2d');
  play(ctx, scene.ops);
  writeFileSync(join(here, 'golden', `${scene.name}.png`), canvas.toBuffer('image/png'));
  console.log(`golden/${scene.name}.png`);
}
