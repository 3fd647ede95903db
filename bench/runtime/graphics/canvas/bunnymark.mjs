// The bunnymark page, side by side: the largest count of sprites each program holds at 58 frames
// a second (bunnymark/bunnymark.js searches it in the page), for the 2D canvas page (one
// drawImage per sprite) and the pixi.js page (its sprites; the runtime's run lends the members
// the engine page test lends, browserGaps.js), in the runtime and, when a chromium binary is
// installed, in headless Chromium, on all cores and pinned to two. Runs alternate between the
// programs round by round so the machine's load weighs on both alike; each line gives the load
// average when its run began, and the summary the medians and their ratios. With --other, another
// build's program takes its turn too (a change's before and after in one run), with its ratios. The pages come from
// a loopback server this script starts (127.0.0.1, an ephemeral port), which also receives the
// results; every process it starts is stopped by its pid.
//
//   node bench/runtime/graphics/canvas/bunnymark.mjs <velmo> [--rounds N] [--kinds 2d,pixi]
//        [--two-cores A,B] [--sides all,two] [--chromium path] [--other velmo] [--option key=value]...
//
// --option is handed to the runtime (for instance webglDriverTextureUnits=true). Without a
// chromium the browser's runs are skipped with a line.

import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../../..');
const kRunSeconds = 300;

function parseArgs(argv) {
    const args = { velmo: null, rounds: 3, kinds: ['2d', 'pixi'], twoCores: '0,1', sides: ['all', 'two'],
        chromium: null, other: null, options: [] };
    for (let i = 0; i < argv.length; i++) {
        const a = argv[i];
        const value = () => argv[++i];
        if (a === '--rounds') args.rounds = Number(value());
        else if (a === '--kinds') args.kinds = value().split(',');
        else if (a === '--two-cores') args.twoCores = value();
        else if (a === '--sides') args.sides = value().split(',');
        else if (a === '--chromium') args.chromium = value();
        else if (a === '--option') args.options.push(value());
        else if (a === '--other') args.other = value();
        else if (!args.velmo) args.velmo = a;
        else throw new Error(`unknown argument ${a}`);
    }
    if (!args.velmo)
        throw new Error('usage: bunnymark.mjs <velmo> [--rounds N] [--kinds 2d,pixi] [--two-cores A,B] ...');
    return args;
}

function findChromium(given) {
    for (const name of given ? [given] : ['chromium', 'chromium-browser', 'google-chrome']) {
        if (spawnSync('sh', ['-c', `command -v "${name}"`]).status === 0)
            return name;
    }
    return null;
}

// ---- The loopback server -----------------------------------------------------------------------

const files = {
    '/bunnymark.js': path.join(here, 'bunnymark', 'bunnymark.js'),
    '/pixi.min.js': path.join(root, 'node_modules', 'pixi.js', 'dist', 'pixi.min.js'),
    '/browserGaps.js': path.join(root, 'tests', 'runtime', 'engine', 'builtin', 'engines', 'browserGaps.js'),
};
const pages = new Map();    // run id → page text
const waiting = new Map();  // run id → resolve(report)

function pageFor(id, kind, lendGaps) {
    const scripts = [];
    if (kind === 'pixi') {
        if (lendGaps)
            scripts.push('browserGaps.js');
        scripts.push('pixi.min.js');
    }
    scripts.push('bunnymark.js');
    const config = JSON.stringify({ kind, report: `/report/${id}` });
    return `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>bunnymark</title></head>
<body style="margin:0; background:#000">
<script>var BUNNYMARK = ${config};</script>
${scripts.map((s) => `<script src="/${s}"></script>`).join('\n')}
</body></html>
`;
}

function serve() {
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        const send = (status, type, body) => {
            response.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
            response.end(body);
        };
        const report = url.pathname.match(/^\/report\/(\d+)$/);
        if (request.method === 'POST' && report) {
            let body = '';
            request.on('data', (chunk) => { body += chunk; });
            request.on('end', () => {
                send(200, 'text/plain', 'ok');
                const resolve = waiting.get(report[1]);
                if (resolve)
                    resolve(body);
            });
            return;
        }
        const page = url.pathname.match(/^\/page\/(\d+)\.html$/);
        if (page && pages.has(page[1]))
            return send(200, 'text/html; charset=utf-8', pages.get(page[1]));
        if (files[url.pathname])
            return send(200, 'text/javascript', fs.readFileSync(files[url.pathname]));
        send(404, 'text/plain', 'not here');
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- One search ----------------------------------------------------------------------------------

function groupAlive(pid) {
    try {
        process.kill(-pid, 0);
        return true;
    } catch {
        return false;
    }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Stops the process by its pid; the browser, started as the leader of a group of its own, also
// takes its helpers down with it, or they are stopped through that group after five seconds.
async function stop(child, grouped) {
    if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        try { process.kill(child.pid, 'SIGTERM'); } catch { /* gone */ }
        await Promise.race([exited, pause(5000)]);
    }
    if (!grouped)
        return;
    for (let i = 0; i < 50 && groupAlive(child.pid); i++)
        await pause(100);
    if (groupAlive(child.pid)) {
        try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
    }
}

let nextId = 1;

async function search(args, port, program, kind, side) {
    const id = String(nextId++);
    const ours = program !== 'chromium';
    pages.set(id, pageFor(id, kind, ours));
    const url = `http://127.0.0.1:${port}/page/${id}.html`;
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-bunnymark-'));
    const pin = side === 'two' ? ['taskset', '-c', args.twoCores] : [];
    let command;
    if (ours) {
        command = [...pin, program === 'other' ? args.other : args.velmo, '--headless', '--real-clock', '--mode', '0', '--size', '800x600',
            '--scale', '1', '--frames', '100000000', '--entry', url];
        for (const option of args.options)
            command.push('--option', option);
    } else {
        command = [...pin, args.chromium, '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
            '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
            '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--window-size=800,600',
            '--force-device-scale-factor=1', `--user-data-dir=${path.join(home, 'profile')}`, url];
    }
    const load = os.loadavg()[0];
    const reported = new Promise((resolve) => waiting.set(id, resolve));
    const child = spawn(command[0], command.slice(1), {
        stdio: ['ignore', 'ignore', 'pipe'], detached: program === 'chromium',
        env: { ...process.env, VELMO_HOME: home },
    });
    let errors = '';
    child.stderr.on('data', (d) => { errors = (errors + d).slice(-2000); });
    const exited = new Promise((resolve) => child.once('exit', () => resolve(null)));
    const timeout = new Promise((resolve) => setTimeout(() => resolve(null), kRunSeconds * 1000));
    const body = await Promise.race([reported, exited, timeout]);
    await stop(child, program === 'chromium');
    waiting.delete(id);
    pages.delete(id);
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 5 });
    if (!body) {
        console.log(`  ${program} ${kind} ${side}: no result (load ${load.toFixed(1)})\n${errors}`);
        return null;
    }
    const result = JSON.parse(body);
    const probes = result.probes.map((p) => `${p.count}:${p.fps}`).join(' ');
    console.log(`  ${program.padEnd(8)} ${kind.padEnd(4)} ${side === 'two' ? `cores ${args.twoCores}` : 'all cores'}`
        + `  ${String(result.count).padStart(6)} sprites  (load ${load.toFixed(1)}; ${probes})`);
    return result.count;
}

function median(values) {
    const sorted = values.filter((v) => v !== null).sort((a, b) => a - b);
    if (!sorted.length)
        return null;
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

async function main() {
    const args = parseArgs(process.argv.slice(2));
    args.chromium = findChromium(args.chromium);
    const server = await serve();
    const port = server.address().port;
    const programs = ['runtime'];
    if (args.other)
        programs.push('other');
    if (args.chromium)
        programs.push('chromium');
    else
        console.log('bunnymark: no chromium binary: the browser runs are skipped');
    console.log(`bunnymark: ${os.cpus().length} cores, two-core runs on ${args.twoCores}, target 58 fps`);
    const counts = {};
    for (let round = 0; round < args.rounds; round++) {
        console.log(`round ${round + 1}`);
        const order = round % 2 ? [...programs].reverse() : programs;
        for (const kind of args.kinds)
            for (const side of args.sides)
                for (const program of order) {
                    const key = `${kind} ${side} ${program}`;
                    (counts[key] ??= []).push(await search(args, port, program, kind, side));
                }
        // The target holds in every round: each round's ratios to the browser.
        for (const kind of args.kinds)
            for (const side of args.sides) {
                const theirs = counts[`${kind} ${side} chromium`]?.[round];
                const ratios = programs.filter((p) => p !== 'chromium').map((p) => {
                    const ours = counts[`${kind} ${side} ${p}`][round];
                    return ours && theirs ? `${p} ${(ours / theirs).toFixed(2)}x` : `${p} -`;
                });
                if (theirs)
                    console.log(`  round ${round + 1} ${kind} ${side === 'two' ? 'two cores' : 'all cores'}: ${ratios.join(', ')} chromium's count`);
            }
    }
    // A browser helper may keep its connection open: it must not hold the bench at its end.
    server.closeAllConnections?.();
    server.close();
    console.log('medians (largest count at 58 fps)');
    for (const kind of args.kinds)
        for (const side of args.sides) {
            const ours = median(counts[`${kind} ${side} runtime`]);
            const theirs = args.chromium ? median(counts[`${kind} ${side} chromium`]) : null;
            const label = `${kind} ${side === 'two' ? 'two cores' : 'all cores'}`;
            const ratio = ours && theirs ? `  ratio ${(ours / theirs).toFixed(2)}x` : '';
            let other = '';
            if (args.other) {
                const before = median(counts[`${kind} ${side} other`]);
                other = `  other ${before ?? '-'}` + (before && theirs ? ` (${(before / theirs).toFixed(2)}x)` : '');
            }
            console.log(`  ${label.padEnd(16)} runtime ${ours ?? '-'}  chromium ${theirs ?? 'skipped'}${ratio}${other}`);
        }
}

main().catch((error) => {
    console.error(error.message);
    process.exit(1);
});
