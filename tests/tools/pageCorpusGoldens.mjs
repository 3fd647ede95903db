// Draws the reference pictures of the page corpus (tests/data/pages) with headless Chromium (a
// developer's tool, not a build or CI dependency: `apt-get install chromium`) and writes them
// under tests/golden/ as pages_<name>.png (device scale 1) and pages_<name>_scale2.png (device
// scale 2), where the page corpus test compares the runtime's frame dumps with them. Each page is
// served from a loopback server started here, as the test serves it to the runtime, in a 320 x 240
// window (or the size a page's <meta name="window" content="WxH"> names) with WebGL on the
// software rasteriser; the screenshot is taken once the page has had its virtual time for its
// timers and loads. Look at the pictures before committing them.
//
//   node tests/tools/pageCorpusGoldens.mjs [--scale 1|2] [chromium] [page names...]

import { execFile } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
const pages = path.join(here, '..', 'data', 'pages');
const goldens = path.join(here, '..', 'golden');
const args = process.argv.slice(2);
let scale = 1;
if (args[0] === '--scale') {
    scale = Number(args[1]);
    args.splice(0, 2);
}
if (scale !== 1 && scale !== 2)
    throw new Error('--scale takes 1 or 2');
const chromium = args[0] || 'chromium';
const only = args.slice(1);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.png': 'image/png', '.json': 'application/json' };

// One plain file name of the pages folder under /static/ (Cache-Control no-store), and the
// requests seen for a path (/hits?path=...), as the test's server answers.
const hits = new Map();
const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (url.pathname === '/hits') {
        response.writeHead(200, { 'Content-Type': 'text/plain' });
        response.end(String(hits.get(url.searchParams.get('path')) || 0));
        return;
    }
    hits.set(url.pathname, (hits.get(url.pathname) || 0) + 1);
    const name = decodeURIComponent(url.pathname.replace(/^\/static\//, ''));
    const file = path.join(pages, name);
    if (name.includes('/') || !fs.existsSync(file)) {
        response.writeHead(404);
        response.end();
        return;
    }
    response.writeHead(200, {
        'Content-Type': types[path.extname(name)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
    });
    response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;

const names = fs.readdirSync(pages).filter((f) => f.endsWith('.html')).map((f) => f.slice(0, -5))
    .filter((name) => only.length === 0 || only.includes(name)).sort();
try {
    for (const name of names) {
        const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-chromium-'));
        const shot = path.join(profile, 'shot.png');
        const text = fs.readFileSync(path.join(pages, `${name}.html`), 'utf8');
        const size = /<meta name="window" content="(\d+)x(\d+)">/.exec(text);
        const windowSize = size ? `${size[1]},${size[2]}` : '320,240';
        try {
            await promisify(execFile)(chromium, [
                '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--hide-scrollbars',
                `--window-size=${windowSize}`, `--force-device-scale-factor=${scale}`, `--user-data-dir=${profile}`,
                '--virtual-time-budget=3000', `--screenshot=${shot}`,
                `http://127.0.0.1:${port}/static/${name}.html`,
            ]);
            const golden = path.join(goldens, `pages_${name}${scale === 1 ? '' : '_scale2'}.png`);
            fs.copyFileSync(shot, golden);
            console.log(`wrote ${path.relative(process.cwd(), golden)}`);
        } finally {
            fs.rmSync(profile, { recursive: true, force: true });
        }
    }
} finally {
    server.close();
}
