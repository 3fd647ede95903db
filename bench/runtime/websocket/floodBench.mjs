// What a WebSocket server that sends faster than the game handles does to the game: frames and
// peak memory of the program (headless, real clock, frames back to back) while one socket is
// flooded, from a loopback npm ws server of this file, in four runs taken in turn:
//   quiet  the socket open and silent for the same time: the baseline of the same run
//   tiny   5-byte messages as fast as TCP takes them (a few million a second)
//   busy   the same, to a handler that takes a 6 KB JSON record apart ten times a message
//   json   5,000 messages a second of 6 KB JSON (a hundred small records), each parsed ten
//          times by the game's handler
// The server sends for `seconds`, then "end:<count>"; the game's side (flood.bench.js) counts its
// frames from the opening to that message and checks every message arrived, in order.
// Figures per run: frames, seconds of the game's clock and of the wall clock (the process's whole
// life), frames a second, messages, faults, peak resident memory (from /usr/bin/time); ratios:
// frames a second beside the display's 60 Hz (a flood must leave the game its frames), peak memory
// beside the quiet run's. With --stepped the runs are on the stepped clock, the default without a
// display: there a frame takes no game time, and what counts is that frames go on while the
// server sends (frames a second are of the wall clock). --cases= takes some of the runs (the quiet
// one gives the memory's baseline). With another build's program, the same
// runs for it in turn; arguments after "--" go to every run (the backlog's options:
// --option webSocketBacklogMessages=N).
//
//   node bench/runtime/websocket/floodBench.mjs build/app/velmo [seconds] [other velmo] [--stepped]
//        [--cases=quiet,tiny,busy,json] [-- args]

import { spawn } from 'node:child_process';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { WebSocketServer } from 'ws';

const here = path.dirname(fileURLToPath(import.meta.url));
const dashes = process.argv.indexOf('--');
const passed = dashes < 0 ? [] : process.argv.slice(dashes + 1);
const own = process.argv.slice(2, dashes < 0 ? undefined : dashes);
const stepped = own.includes('--stepped');
const only = own.find((a) => a.startsWith('--cases='));
const [velmo, secondsText, other] = own.filter((a) => a !== '--stepped' && a !== only);
if (!velmo) {
    console.error('usage: node floodBench.mjs <velmo> [seconds] [other velmo] [--stepped] [--cases=quiet,tiny,busy,json] ' +
        '[-- velmo arguments]');
    process.exit(2);
}
const seconds = Number(secondsText || 10);
// Past this much waiting in the server's own buffers it stops writing until they drain: TCP's
// pace, not the server's memory, decides how fast it sends.
const kServerBufferBytes = 1 << 20;
const kDisplayHz = 60;

function numbered(n) {
    return String(n % 100000).padStart(5, '0');
}

// About 6 KB of a game's state: a hundred small records.
const jsonItems = [];
for (let i = 0; jsonItems.length === 0 || JSON.stringify(jsonItems).length < 6 * 1024 - 40; i++)
    jsonItems.push({ id: i, name: 'unit' + i, x: i * 1.5, y: i * 2.25, hp: 100 - i, tags: ['a', 'b'] });
function jsonMessage(n) {
    return JSON.stringify({ n: n % 100000, items: jsonItems });
}

// The flood routes, each ending with "end:<count>" after `seconds`.
function serve(socket, url) {
    const until = Date.now() + Number(url.searchParams.get('seconds')) * 1000;
    let sent = 0;
    // The game closes once it has read this: a close from here would cut what TCP still holds
    // for a game that reads slower than the flood came (ws ends a close unanswered for 30 s).
    const end = () => socket.send('end:' + sent);
    socket.on('error', () => {});
    switch (url.pathname) {
    case '/quiet':
        setTimeout(end, until - Date.now());
        break;
    case '/tiny': {
        // Frames written straight to the connection, thousands at a time: ws's send costs more
        // per message than the game's side, which would then never fall behind.
        const kBatch = 4096;
        const kFrameBytes = 7;  // FIN text frame of 5 bytes: 0x81 0x05, then the digits
        const pump = () => {
            while (socket.bufferedAmount < kServerBufferBytes && Date.now() < until) {
                const frames = Buffer.allocUnsafe(kBatch * kFrameBytes);
                for (let i = 0; i < kBatch; i++) {
                    frames[i * kFrameBytes] = 0x81;
                    frames[i * kFrameBytes + 1] = 5;
                    frames.write(numbered(sent++), i * kFrameBytes + 2, 'latin1');
                }
                socket._socket.write(frames);
            }
            if (Date.now() >= until)
                end();
            else
                setTimeout(pump, 1);
        };
        pump();
        break;
    }
    case '/json': {
        const perTick = 50;  // every 10 ms: 5,000 a second
        const timer = setInterval(() => {
            if (Date.now() >= until) {
                clearInterval(timer);
                end();
                return;
            }
            for (let i = 0; i < perTick && socket.bufferedAmount < 64 * kServerBufferBytes; i++)
                socket.send(jsonMessage(sent++));
        }, 10);
        break;
    }
    default:
        socket.close(4404, 'no such flood');
    }
}

const server = http.createServer();
const sockets = new WebSocketServer({ server });
sockets.on('connection', (socket, request) => serve(socket, new URL(request.url, 'http://127.0.0.1')));
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;

function runGame(program, c) {
    const args = ['-f', '%e %M', program, '--headless', ...(stepped ? [] : ['--real-clock']), '--mode', '0',
        '--js-test', path.join(here, 'flood.bench.js'),
        '--option', `bench.floodUrl=ws://127.0.0.1:${port}${c.route}?seconds=${seconds}`,
        '--option', `bench.floodParses=${c.parses}`, '--option', `bench.floodRecordParses=${c.recordParses}`,
        ...passed];
    return new Promise((resolve) => {
        const child = spawn('/usr/bin/time', args, { stdio: ['ignore', 'pipe', 'pipe'] });
        let out = '';
        let err = '';
        child.stdout.on('data', (d) => { out += d; });
        child.stderr.on('data', (d) => { err += d; });
        child.on('exit', (code) => {
            const line = out.split('\n').find((l) => l.startsWith('{'));
            const errLines = err.trim().split('\n');
            const [wall, peak] = errLines[errLines.length - 1].split(' ').map(Number);
            const figures = line ? JSON.parse(line) : null;
            if (!figures)
                console.error(`${program} ${c.route}: no figures (exit ${code})\n${err.slice(-2000)}`);
            resolve(figures && { ...figures, wallSeconds: wall, processPeakKiB: peak });
        });
    });
}

const cases = [
    { name: 'quiet', route: '/quiet', parses: 0, recordParses: 0 },
    { name: 'tiny', route: '/tiny', parses: 0, recordParses: 0 },
    { name: 'busy', route: '/tiny', parses: 0, recordParses: 10 },
    { name: 'json', route: '/json', parses: 10, recordParses: 0 },
].filter((c) => !only || only.slice('--cases='.length).split(',').includes(c.name));
const programs = other ? [velmo, other] : [velmo];
console.log(`WebSocket floods of ${seconds} s, headless on the ${stepped ? 'stepped' : 'real'} clock, frames back to back`);
console.log(`${'program / flood'.padEnd(40)} ${'frames'.padStart(7)} ${'s'.padStart(7)} ${'wall s'.padStart(7)} ` +
    `${'fps'.padStart(6)} ` +
    `${'messages'.padStart(9)} ${'faults'.padStart(6)} ${'peak MiB'.padStart(9)} ${'fps/60'.padStart(7)} ` +
    `${'peak/quiet'.padStart(10)}`);
for (const program of programs) {
    let quietPeak = 0;
    for (const c of cases) {
        const f = await runGame(program, c);
        if (!f)
            continue;
        const fps = f.frames / (stepped ? f.wallSeconds : f.seconds);
        const peakMiB = f.processPeakKiB / 1024;
        if (c.name === 'quiet')
            quietPeak = peakMiB;
        console.log(`${(program + ' ' + c.name).slice(-40).padEnd(40)} ${String(f.frames).padStart(7)} ` +
            `${f.seconds.toFixed(1).padStart(7)} ${f.wallSeconds.toFixed(1).padStart(7)} ${fps.toFixed(1).padStart(6)} ` +
            `${String(f.messages).padStart(9)} ` +
            `${String(f.faults).padStart(6)} ${peakMiB.toFixed(0).padStart(9)} ` +
            `${(Math.min(fps, 1e6) / kDisplayHz).toFixed(2).padStart(7)} ` +
            `${(quietPeak ? peakMiB / quietPeak : 0).toFixed(2).padStart(10)}`);
    }
}
server.close();
process.exit(0);
