// Draws every scene of scenes.js with @napi-rs/canvas (Skia, the drawing library of browser
// canvases) and writes the references the 2D canvas picture tests compare with:
// golden/<scene>.png, 64 x 64, straight alpha. Run from the repository root after `npm ci`:
//   node tests/runtime/graphics/canvas/pictures/make_references.mjs
// and look at the pictures before committing them.

import { createCanvas, Image } from '@napi-rs/canvas';
import { writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const { CANVAS_SCENES, CANVAS_SCENE_SIZE, drawSpriteCanvas } = createRequire(import.meta.url)('./scenes.js');

const make = (w, h) => createCanvas(w, h);
const sprite = new Image();
sprite.src = drawSpriteCanvas(make).toBuffer('image/png');

for (const scene of CANVAS_SCENES) {
  const canvas = createCanvas(CANVAS_SCENE_SIZE, CANVAS_SCENE_SIZE);
  const ctx = canvas.getContext('2d');
  for (const frame of scene.frames) frame(ctx, make, sprite);
  writeFileSync(join(here, 'golden', `${scene.name}.png`), canvas.toBuffer('image/png'));
  console.log(`golden/${scene.name}.png`);
}
