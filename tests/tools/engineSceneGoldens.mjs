// Draws the engine scenes' reference frames with headless Chromium (a developer's tool, not a
// build or CI dependency: `apt-get install chromium`) and writes them under tests/golden/, where
// the engine page test compares the runtime's frame dumps with them. The window is the headless
// host's surface (320 x 240) at device scale 1, WebGL drawn by the software rasteriser; the
// screenshot is taken once the page has had its virtual time to boot the engine. Look at the
// pictures before committing them.
//
//   node tests/tools/engineSceneGoldens.mjs [chromium]

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const scenes = path.join(here, '..', 'runtime', 'engine', 'builtin', 'engines');
const goldens = path.join(here, '..', 'golden');
const chromium = process.argv[2] || 'chromium';

// page, golden file
const pages = [
    ['pixi.html', 'engine_pixi_scene.png'],
    ['phaser.html', 'engine_phaser_scene.png'],
];

for (const [page, golden] of pages) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-chromium-'));
    const shot = path.join(profile, 'shot.png');
    try {
        execFileSync(chromium, [
            '--headless', '--no-sandbox', '--disable-gpu', '--use-angle=swiftshader',
            '--enable-unsafe-swiftshader', '--hide-scrollbars', '--window-size=320,240',
            '--force-device-scale-factor=1', '--allow-file-access-from-files',
            `--user-data-dir=${profile}`, '--virtual-time-budget=5000', `--screenshot=${shot}`,
            pathToFileURL(path.join(scenes, page)).href,
        ], { stdio: ['ignore', 'ignore', 'ignore'] });
        fs.copyFileSync(shot, path.join(goldens, golden));
        console.log(`wrote ${path.join('tests/golden', golden)}`);
    } finally {
        fs.rmSync(profile, { recursive: true, force: true });
    }
}
