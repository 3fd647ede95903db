// Makes the golden pictures of the graphics and text painting tests: every fixture's canvas
// calls (as tests/runtime/displaylist/gl/graphics_calls.json and text_calls.json record them) are
// replayed on a canvas in headless chromium, and each canvas's PNG is written to
// tests/runtime/displaylist/gl/golden/<fixture>.png.
// Run from the repository root (chromium is a development tool: apt-get install chromium):
//   node tests/tools/make_graphics_goldens.mjs
// and look at the pictures before committing them.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const here = 'tests/runtime/displaylist/gl';
const scenes = {};
for (const file of ['graphics_calls.json', 'text_calls.json'])
  Object.assign(scenes, JSON.parse(readFileSync(join(here, file), 'utf8')));

// Runs inside the page: each recorded call line on a 2D canvas.
function replayAll(scenes) {
  const colour = (hex) => '#' + hex;
  const out = {};
  for (const [name, calls] of Object.entries(scenes)) {
    const canvas = document.createElement('canvas');
    const ctx = canvas.getContext('2d');
    // The painter's canvas draws text from its left edge about the middle of the glyph box.
    const textDefaults = () => { ctx.textAlign = 'left'; ctx.textBaseline = 'middle'; };
    textDefaults();
    let gradient = null;
    let family = 'Arial', size = 10, bold = false, italic = false;
    const setFont = () => {
      ctx.font = (italic ? 'italic ' : '') + (bold ? 'bold ' : '') + size + 'px "' + family + '"';
    };
    for (const line of calls) {
      const [op, ...a] = line.split(' ');
      const n = a.map(Number);
      switch (op) {
        case 'resize': {
          // The painter's resize changes the surface only: its drawing state stays.
          const kept = { transform: ctx.getTransform(), fill: ctx.fillStyle, stroke: ctx.strokeStyle,
                         lineWidth: ctx.lineWidth };
          canvas.width = n[0];
          canvas.height = n[1];
          ctx.setTransform(kept.transform);
          ctx.fillStyle = kept.fill;
          ctx.strokeStyle = kept.stroke;
          ctx.lineWidth = kept.lineWidth;
          textDefaults();
          setFont();
          break;
        }
        case 'setFontPath': family = a.join(' '); setFont(); break;
        case 'setFontInfo': size = n[0]; bold = n[1] === 1; italic = n[2] === 1; setFont(); break;
        case 'fillText': ctx.fillText(a.slice(2).join(' '), n[0], n[1]); break;
        case 'strokeText': ctx.strokeText(a.slice(2).join(' '), n[0], n[1]); break;
        case 'setTransform': case 'transform': case 'translate': case 'moveTo': case 'lineTo':
        case 'quadraticCurveTo': case 'bezierCurveTo':
          ctx[op](...n); break;
        case 'save': case 'restore': case 'beginPath': case 'fill': case 'stroke': ctx[op](); break;
        case 'setFillStyle': ctx.fillStyle = colour(a[0]); break;
        case 'setStrokeStyle': ctx.strokeStyle = colour(a[0]); break;
        case 'setLineWidth': ctx.lineWidth = n[0]; break;
        case 'setFillGradient':
          gradient = n[0] === 0 ? ctx.createLinearGradient(n[1], n[2], n[3], n[4])
                                : ctx.createRadialGradient(n[1], n[2], n[3], n[4], n[5], n[6]);
          ctx.fillStyle = gradient;
          break;
        case 'gradientStops':
          for (let i = 0; i + 1 < a.length; i += 2) gradient.addColorStop(Number(a[i]), colour(a[i + 1]));
          break;
        case 'flushToTexture': break;
        default: throw new Error('unknown call ' + line);
      }
    }
    out[name] = canvas.toDataURL('image/png');
  }
  return out;
}

const dir = mkdtempSync(join(tmpdir(), 'velmo-goldens-'));
const page = join(dir, 'page.html');
writeFileSync(page, `<html><body><script>
const scenes = ${JSON.stringify(scenes)};
${replayAll.toString()}
document.body.textContent = '@RESULT@' + JSON.stringify(replayAll(scenes)) + '@END@';
</script></body></html>`);
const dom = execFileSync('chromium', ['--headless', '--disable-gpu', '--no-sandbox', '--dump-dom',
                                      'file://' + page], { encoding: 'utf8', maxBuffer: 1 << 26, stdio: ['ignore', 'pipe', 'ignore'] });
rmSync(dir, { recursive: true });
const json = dom.slice(dom.indexOf('@RESULT@') + 8, dom.lastIndexOf('@END@'));
for (const [name, url] of Object.entries(JSON.parse(json))) {
  const png = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
  writeFileSync(join(here, 'golden', name + '.png'), png);
  console.log('golden/' + name + '.png', png.length, 'bytes');
}
