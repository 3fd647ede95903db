// Draws the display list's reference pictures with headless Chromium (a developer's tool, not a
// build or CI dependency: `apt-get install chromium`) and writes them under tests/golden/, where
// the GL tests compare the renderer's pixels with them. Each page puts its pictures on its body
// as PNG data URLs (data-<name>); the window is the scene's size, at device scale 1, drawn by the
// software rasteriser. Look at the pictures before committing them.
//
//   node tests/tools/displayListGoldens.mjs [chromium]

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const goldens = path.join(here, '..', 'golden');
const chromium = process.argv[2] || 'chromium';

// page file, window size, { attribute name: golden file }
const pages = [
    ['displayListScenes.html', [256, 192], { atlas: 'dlrender_atlas.png', composite: 'dlrender_composite.png', filters: 'dlrender_filters.png',
        glow: 'dlrender_glow.png' }],
];

for (const [page, [width, height], outputs] of pages) {
    const dom = execFileSync(chromium, [
        '--headless', '--no-sandbox', '--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        `--window-size=${width},${height}`, '--force-device-scale-factor=1', '--allow-file-access-from-files',
        '--dump-dom', pathToFileURL(path.join(here, page)).href,
    ], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 64 << 20 });
    for (const [name, file] of Object.entries(outputs)) {
        const found = new RegExp(`data-${name}="data:image/png;base64,([^"]+)"`).exec(dom);
        if (!found)
            throw new Error(`${page} drew no ${name}`);
        fs.writeFileSync(path.join(goldens, file), Buffer.from(found[1], 'base64'));
        console.log(`wrote ${path.join('tests/golden', file)}`);
    }
}
