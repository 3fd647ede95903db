// Runs video.test.js inside the running game twice and checks what the window showed.
//
// Makes the clip with the ffmpeg CLI (1 s red, then 1 s blue, 64x64, a 440 Hz AAC tone), serves
// it on 127.0.0.1 at an ephemeral port and runs `velmo --headless` at 128x192: once to the end,
// dumping the window 90 frames after the play, which must match video-golden.png within 2 per
// channel (the blue picture aspect-fit over black); once with an input file that presses Escape
// 30 frames after the play, where the test expects "ended" at that frame. Where the play falls
// depends on how fast the download and the decoder's start are (see PLAY_STEP).
//
//   node runVideoTest.mjs <velmo> <velmo arguments...>

import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [velmo, ...velmoArguments] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-video-'));
// video.test.js plays at the first multiple of PLAY_STEP after "canplay"; the window is dumped
// 90 frames after every multiple, and the one after the play it printed is held to the golden.
const PLAY_STEP = 500;
const LAST_PLAY = 30000;

const clip = path.join(work, 'clip.mp4');
execFileSync('ffmpeg', ['-nostdin', '-v', 'error', '-y',
    '-f', 'lavfi', '-i', 'color=c=red:s=64x64:r=25:d=1', '-f', 'lavfi', '-i', 'color=c=blue:s=64x64:r=25:d=1',
    '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100:duration=2',
    '-filter_complex', '[0:v][1:v]concat=n=2:v=1:a=0[v]', '-map', '[v]', '-map', '2:a', '-c:a', 'aac', '-ac', '2',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-preset', 'ultrafast', clip]);
const clipBytes = fs.readFileSync(clip);

const server = http.createServer((request, response) => {
    if (request.url === '/clip.mp4') {
        response.writeHead(200, { 'Content-Type': 'video/mp4', 'Content-Length': clipBytes.length });
        response.end(clipBytes);
    } else {
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        response.end('not here');
    }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;

async function run(name, extra) {
    const child = spawn(velmo, ['--headless', '--size', '128x192', '--scale', '1', ...velmoArguments,
        '--option', `test.httpPort=${port}`, '--option', `test.page=${path.join(here, 'videoPage.html')}`, ...extra],
        { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, VELMO_HOME: path.join(work, name) } });
    let played = 0;
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
        console.log(line);
        const found = /^PLAY (\d+)$/.exec(line);
        if (found)
            played = Number(found[1]);
    });
    const [code, signal] = await new Promise((resolve) => child.on('exit', (c, s) => resolve([c, s])));
    if (signal || code !== 0)
        throw new Error(`${name}: ${signal ? `velmo ended by ${signal}` : `velmo exited with ${code}`}`);
    return played;
}

let failures = 0;
try {
    const dumps = [];
    for (let play = PLAY_STEP; play <= LAST_PLAY; play += PLAY_STEP)
        dumps.push('--dump-frame', `${play + 90}:${path.join(work, `frame${play}.png`)}`);
    const played = await run('to-the-end', dumps);
    const shot = path.join(work, `frame${played}.png`);
    const got = PNG.sync.read(fs.readFileSync(shot));
    const want = PNG.sync.read(fs.readFileSync(path.join(here, 'video-golden.png')));
    if (got.width !== want.width || got.height !== want.height) {
        console.error(`the window is ${got.width}x${got.height}, the golden ${want.width}x${want.height}`);
        failures++;
    } else {
        let worst = 0, where = 0;
        for (let i = 0; i < got.data.length; i++) {
            const d = Math.abs(got.data[i] - want.data[i]);
            if (d > worst) {
                worst = d;
                where = i;
            }
        }
        const pixel = Math.floor(where / 4);
        console.log(`largest difference from the golden: ${worst} at ${pixel % got.width},${Math.floor(pixel / got.width)}`);
        if (worst > 2)
            failures++;
    }
    const input = path.join(work, 'escape.json');
    // The play's frame depends on the machine: an Escape 30 frames after every possible play,
    // of which only the one after the actual play finds a video to dismiss.
    const keys = [];
    for (let play = PLAY_STEP; play <= LAST_PLAY; play += PLAY_STEP)
        keys.push({ frame: play + 30, type: 'key', key: 'Escape' });
    fs.writeFileSync(input, JSON.stringify(keys));
    await run('escape', ['--input', input, '--option', 'test.escape=1']);
} catch (error) {
    console.error(error.message);
    failures++;
} finally {
    server.close();
}
if (failures)
    console.error(`kept for a look: ${work}`);
else
    fs.rmSync(work, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
