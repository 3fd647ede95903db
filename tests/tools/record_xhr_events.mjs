// Records how a browser's XMLHttpRequest fires its events for the cases the runtime shares with
// it (tests/runtime/net/js/xhrCases.js): headless chromium opens a page that runs them against
// the loopback fault server, and the sequences become the fixture the in-game test compares
// with (tests/runtime/net/js/xhrEvents.chromium.json). CI needs no browser: the fixture is
// committed; record again after changing the cases.
//
//   node record_xhr_events.mjs [--check] [fixture]
//
// --check records into memory and compares with the fixture instead of writing it: exit 0 when
// the browser still does what the fixture says, 1 when not, 77 when there is no chromium.

import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const casesFile = path.join(here, '../runtime/net/js/xhrCases.js');
const args = process.argv.slice(2);
const check = args.includes('--check');
const fixture = args.find((a) => !a.startsWith('--')) ?? path.join(here, '../runtime/net/js/xhrEvents.chromium.json');

// Where the game's sequences differ from the browser's on purpose; the in-game test applies
// exactly these to the recorded sequences.
const deviations = {
    all: 'no loadstart and no loadend events; one progress event (1 of 1) however the body arrives',
    sync: 'a synchronous request also fires readystatechange 2 and 3 and the progress event',
    joined: 'the second GET of a URL in flight joins the first: the server sees one request',
};

function findChromium() {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
        if (spawnSync('sh', ['-c', `command -v ${name}`]).status === 0)
            return name;
    }
    return null;
}

const page = `<!doctype html><meta charset="utf-8"><title>xhr events</title>
<script src="xhrCases.js"></script>
<script>
function url(p) { return 'http://127.0.0.1:' + location.port + p; }
var results = {};
var index = 0;
function next() {
    if (index === XhrCases.cases.length) {
        var done = new XMLHttpRequest();
        done.open('POST', url('/report'), true);
        done.send(JSON.stringify({ userAgent: navigator.userAgent, cases: results }));
        return;
    }
    var c = XhrCases.cases[index++];
    var recorders = c.start(url);
    (function wait() {
        if (!recorders.every(XhrCases.finished))
            return setTimeout(wait, 10);
        // A loadend comes in the same task as the outcome: a later task sees it.
        setTimeout(function () {
            results[c.name] = recorders.map(function (r) { return r.events; });
            next();
        }, 0);
    })();
}
next();
</script>`;

async function record(chromium) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-xhr-'));
    fs.writeFileSync(path.join(folder, 'page.html'), page);
    fs.copyFileSync(casesFile, path.join(folder, 'xhrCases.js'));
    const server = spawn('python3', [path.join(here, '../support/http_fault_server.py'), '--static', folder],
        { stdio: ['pipe', 'pipe', 'inherit'] });
    const ready = await new Promise((resolve) => readline.createInterface({ input: server.stdout }).once('line', resolve));
    const port = ready.split(' ')[1];
    const browser = spawn(chromium, ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
        `--user-data-dir=${path.join(folder, 'profile')}`, `http://127.0.0.1:${port}/static/page.html`],
        { stdio: 'ignore' });
    try {
        const limit = Date.now() + 60000;
        while (Date.now() < limit) {
            const answer = await fetch(`http://127.0.0.1:${port}/reported`);
            const text = await answer.text();
            if (text)
                return JSON.parse(text);
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
        throw new Error('the page reported nothing within a minute');
    } finally {
        // The profile is written until the browser is gone.
        const gone = new Promise((resolve) => browser.once('exit', resolve));
        browser.kill();
        await gone;
        server.stdin.end();
        // The browser's helper processes can still be writing the profile after it exits: retry,
        // and leave a stubborn folder in tmp rather than fail a recording that succeeded.
        try {
            fs.rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
        } catch (error) {
            console.warn(`could not remove ${folder}: ${error.message}`);
        }
    }
}

const chromium = findChromium();
if (!chromium) {
    console.log('SKIP: no chromium to record with');
    process.exit(77);
}
const report = await record(chromium);
const recorded = {
    recordedWith: report.userAgent.replace(/.*(HeadlessChrome\/[0-9]+).*/, '$1'),
    deviations,
    cases: report.cases,
};
// How many progress events a browser fires depends on how the body arrives; their place does not.
function comparable(cases) {
    const out = {};
    for (const [name, recorders] of Object.entries(cases)) {
        out[name] = recorders.map((events) => events.filter((e, i) =>
            !(e.startsWith('progress:') && (events[i - 1] ?? '').startsWith('progress:'))));
    }
    return JSON.stringify(out);
}

if (check) {
    const kept = JSON.parse(fs.readFileSync(fixture, 'utf8'));
    const same = comparable(kept.cases) === comparable(recorded.cases);
    console.log(same ? 'the browser still fires what the fixture holds'
        : `the browser now fires:\n${JSON.stringify(recorded.cases, null, 1)}`);
    process.exit(same ? 0 : 1);
}
fs.writeFileSync(fixture, JSON.stringify(recorded, null, 2) + '\n');
console.log(`wrote ${fixture}`);
