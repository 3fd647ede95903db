// Records what headless Chromium (a developer's tool: `apt-get install chromium`) logs for the
// page set, the page whose scripts note the order things run in (a write in the head,
// getElementById after a write, a script in svg, DOMContentLoaded and load), into the fixture the
// runtime's run of the same page is compared with. Look at the fixture before committing it.
//
//   node tests/tools/recordPageSet.mjs [chromium]

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const pages = path.join(here, '..', 'runtime', 'engine', 'builtin', 'pages');
const chromium = process.argv[2] || 'chromium';

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-chromium-'));
try {
    const dom = execFileSync(chromium, [
        '--headless', '--no-sandbox', '--disable-gpu', `--user-data-dir=${profile}`,
        '--virtual-time-budget=2000', '--dump-dom', pathToFileURL(path.join(pages, 'pageSet.html')).href,
    ], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    const found = /data-log="([^"]*)"/.exec(dom);
    if (!found)
        throw new Error('the page left no log');
    const text = found[1].replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
    const out = path.join(pages, 'pageSet.log.json');
    fs.writeFileSync(out, JSON.stringify(JSON.parse(text), null, 2) + '\n');
    console.log(`wrote ${path.relative(process.cwd(), out)}`);
} finally {
    fs.rmSync(profile, { recursive: true, force: true });
}
