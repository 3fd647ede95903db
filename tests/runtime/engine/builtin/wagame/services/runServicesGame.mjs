// Runs the services game (game/) twice as a mini-game package against loopback servers and
// checks what they saw and what the runtime left:
// - the HTTP server saw the GET and the POST, the download, one load of the picture two images
//   asked for, a multipart upload whose file part has the bytes the game wrote (sha256), and the
//   subpackage's download (in the first run only: the second finds it downloaded); the
//   WebSocket server echoed and saw a close without a code (1005);
// - the game printed "N passed, 0 failed";
// - the transcript holds "ShowModal@" answered by the input's RTObjMsg, and "running" once;
// - the second run read the count the first one stored;
// - the sound of the first run is not silence, and its frame 120 matches the golden picture
//   within 2 per channel.
//
//   node runServicesGame.mjs <velmo> <work folder>

import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import { WebSocketServer } from 'ws';
import { packagedPng, downloadedPng, toneWav, storedZip } from './servicesGameFiles.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [velmo, workArgument] = process.argv.slice(2);
if (!velmo || !workArgument) {
    console.error('usage: node runServicesGame.mjs <velmo> <work folder>');
    process.exit(2);
}
const work = path.resolve(workArgument);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

const failures = [];
function expect(ok, what) {
    if (!ok)
        failures.push(what);
}

// ---- The packages ----------------------------------------------------------------------------
const gameFolder = path.join(here, 'game');
const packagePath = path.join(work, 'game.zip');
fs.writeFileSync(packagePath, storedZip([
    ['game.json', fs.readFileSync(path.join(gameFolder, 'game.json'))],
    ['game.js', fs.readFileSync(path.join(gameFolder, 'game.js'))],
    ['images/a.png', packagedPng()],
    ['sounds/tone.wav', toneWav()],
]));
const subpackage = storedZip([['sub/game.js', fs.readFileSync(path.join(gameFolder, 'sub', 'game.js'))]]);
const fileBytes = Buffer.from(Array.from({ length: 1000 }, (_, i) => (i * 7) & 255));
const uploadBytes = Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 13) & 255));
const downloaded = downloadedPng();

// ---- The servers -----------------------------------------------------------------------------
const seen = [];  // "METHOD path" of every request
const uploads = [];  // {sha256, bytes, fields}

// The parts of a multipart/form-data body: [{headers text, data}].
function multipartParts(body, contentType) {
    const match = /boundary=(?:"([^"]+)"|([^;]+))/.exec(contentType || '');
    if (!match)
        return [];
    const boundary = Buffer.from('--' + (match[1] || match[2]));
    const parts = [];
    let at = body.indexOf(boundary);
    while (at >= 0) {
        const start = at + boundary.length;
        const next = body.indexOf(boundary, start);
        if (next < 0)
            break;
        const part = body.subarray(start + 2, next - 2);  // past CRLF; before the CRLF of the next boundary
        const split = part.indexOf('\r\n\r\n');
        if (split >= 0)
            parts.push({ headers: part.subarray(0, split).toString('utf8'), data: part.subarray(split + 4) });
        at = next;
    }
    return parts;
}

function answer(response, status, type, body) {
    response.writeHead(status, { 'Content-Type': type, 'Content-Length': body.length });
    response.end(body);
}

const server = http.createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
        const body = Buffer.concat(chunks);
        const url = new URL(request.url, 'http://127.0.0.1');
        seen.push(request.method + ' ' + url.pathname);
        if (url.pathname === '/echo') {
            answer(response, 200, 'application/json', Buffer.from(JSON.stringify({
                method: request.method, query: url.search.slice(1), body: body.toString('utf8'),
            })));
        } else if (url.pathname === '/file.bin') {
            answer(response, 200, 'application/octet-stream', fileBytes);
        } else if (url.pathname === '/b.png') {
            answer(response, 200, 'image/png', downloaded);
        } else if (url.pathname === '/pack/sub.zip') {
            answer(response, 200, 'application/zip', subpackage);
        } else if (url.pathname === '/upload' && request.method === 'POST') {
            const parts = multipartParts(body, request.headers['content-type']);
            const fields = {};
            let file = null;
            for (const part of parts) {
                const name = /name="([^"]*)"/.exec(part.headers);
                if (/filename=/.test(part.headers))
                    file = part.data;
                else if (name)
                    fields[name[1]] = part.data.toString('utf8');
            }
            const record = { fields, bytes: file ? file.length : -1,
                sha256: file ? crypto.createHash('sha256').update(file).digest('hex') : '' };
            uploads.push(record);
            answer(response, 200, 'application/json', Buffer.from(JSON.stringify(record)));
        } else {
            answer(response, 404, 'text/plain', Buffer.from('not here'));
        }
    });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const httpBase = `http://127.0.0.1:${server.address().port}`;

const closes = [];
const sockets = new WebSocketServer({ host: '127.0.0.1', port: 0 });
await new Promise((resolve) => sockets.on('listening', resolve));
sockets.on('connection', (socket) => {
    socket.on('message', (data, binary) => socket.send(data, { binary }));
    socket.on('close', (code) => closes.push(code));
});
const wsBase = `ws://127.0.0.1:${sockets.address().port}/echo`;

// ---- The runs --------------------------------------------------------------------------------
// The shell's answer to the first object the game makes (its modal, object 1).
const inputPath = path.join(work, 'answers.json');
fs.writeFileSync(inputPath, JSON.stringify([{
    frame: 30, type: 'shellMessage',
    text: JSON.stringify({ functionName: 'RTObjMsg', value: JSON.stringify({ obj: 1, cmd: 'success', data: { confirm: true } }) }),
}]));

async function run(name) {
    const folder = path.join(work, name);
    fs.mkdirSync(folder);
    const files = {
        transcript: path.join(folder, 't.jsonl'), wav: path.join(folder, 'a.wav'), frame: path.join(folder, 'f.png'),
    };
    const args = ['--headless', '--size', '320x240', '--scale', '1', '--frames', '600',
        '--option', 'runtime.mode=1', '--option', `Entry=${packagePath}`, '--option', `wx.packHost=${httpBase}/pack/`,
        '--option', `wx.launchOptions=${JSON.stringify({ query: { http: httpBase, ws: wsBase } })}`,
        '--record-adapter-messages', '--transcript', files.transcript, '--input', inputPath,
        '--audio-out', files.wav, '--dump-frame', `120:${files.frame}`];
    const child = spawn(velmo, args, {
        stdio: ['ignore', 'pipe', 'pipe'],
        env: { ...process.env, VELMO_HOME: path.join(work, 'home'), MESA_GLES_VERSION_OVERRIDE: '2.0' },
    });
    let output = '';
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.stderr.on('data', (chunk) => { output += chunk; });
    const code = await new Promise((resolve) => child.on('exit', (c, signal) => resolve(signal || c)));
    fs.writeFileSync(path.join(folder, 'output.txt'), output);
    expect(code === 0, `${name}: velmo exited with ${code}`);
    return { output, files };
}

const first = await run('first');
const second = await run('second');
server.close();
sockets.close();

// ---- The checks ------------------------------------------------------------------------------
for (const [name, result] of [['first', first], ['second', second]]) {
    const report = /(\d+) passed, (\d+) failed/.exec(result.output);
    expect(report && Number(report[1]) > 0 && report[2] === '0',
        `${name}: the game did not report N passed, 0 failed:\n` +
        result.output.split('\n').filter((l) => /FAIL|OPEN|passed|rror/.test(l)).join('\n'));
}
expect(/RUNS BEFORE ""/.test(first.output), 'the first run found stored runs');
expect(/RUNS BEFORE 1\b/.test(second.output), 'the second run did not read the first run\'s storage');

const count = (line) => seen.filter((entry) => entry === line).length;
for (const line of ['GET /echo', 'POST /echo', 'GET /file.bin', 'POST /upload'])
    expect(count(line) >= 2, `the server did not see ${line} in both runs: ${JSON.stringify(seen)}`);
// The second run finds the subpackage it downloaded in the first.
expect(count('GET /pack/sub.zip') === 1, `the subpackage was downloaded ${count('GET /pack/sub.zip')} times`);
expect(count('GET /b.png') === 2, `two images of one URL did not share one load per run: ${count('GET /b.png')} loads`);
const expectedSha = crypto.createHash('sha256').update(uploadBytes).digest('hex');
expect(uploads.length === 2 && uploads.every((u) => u.sha256 === expectedSha && u.fields.who === 'velmo'),
    `the uploads do not match the game's file: ${JSON.stringify(uploads)}`);
expect(closes.length === 2 && closes.every((code) => code === 1005),
    `the sockets did not close without a code: ${JSON.stringify(closes)}`);

// The transcript: the modal's creation, the answer, and "running" once.
const lines = fs.readFileSync(first.files.transcript, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
const sent = (name) => lines.filter((l) => l.op === 'callnative' && l.name === name);
const modal = sent('RTObjCreate').find((l) => JSON.parse(l.value).type === 'ShowModal@');
expect(modal && JSON.parse(modal.value).obj === 1, 'the transcript has no "ShowModal@" object 1');
const answerLine = lines.findIndex((l) => l.op === 'calljs' && l.name === 'RTObjMsg');
expect(answerLine >= 0 && lines.indexOf(modal) < answerLine, 'the transcript has no RTObjMsg answer after the modal');
const destroyed = lines.indexOf(sent('RTObjDestroy').find((l) => JSON.parse(l.value).obj === 1));
expect(destroyed > answerLine, 'the answered modal was not destroyed');
const running = sent('@onState').filter((l) => /"running"/.test(l.value));
expect(running.length === 1, `"running" ${running.length} times in the transcript`);

// The sound.
function rmsOfWav(file) {
    const bytes = fs.readFileSync(file);
    let offset = 12;
    while (offset + 8 <= bytes.length) {
        const id = bytes.toString('ascii', offset, offset + 4);
        const size = bytes.readUInt32LE(offset + 4);
        if (id === 'data') {
            const count = Math.floor(Math.min(size, bytes.length - offset - 8) / 2);
            let sum = 0;
            for (let i = 0; i < count; i++) {
                const sample = bytes.readInt16LE(offset + 8 + i * 2) / 32768;
                sum += sample * sample;
            }
            return Math.sqrt(sum / Math.max(1, count));
        }
        offset += 8 + size + (size & 1);
    }
    return 0;
}
const rms = rmsOfWav(first.files.wav);
expect(rms > 0, 'the sound is silent');

// The frame against the golden picture.
const frame = PNG.sync.read(fs.readFileSync(first.files.frame));
const golden = PNG.sync.read(fs.readFileSync(path.join(here, 'servicesFrame.golden.png')));
let worst = 0;
if (frame.width !== golden.width || frame.height !== golden.height) {
    expect(false, `the frame is ${frame.width}x${frame.height}, the golden ${golden.width}x${golden.height}`);
} else {
    for (let i = 0; i < frame.data.length; i++)
        worst = Math.max(worst, Math.abs(frame.data[i] - golden.data[i]));
    expect(worst <= 2, `the frame differs from the golden by up to ${worst} in a channel`);
}

console.log(`requests: ${seen.length}; uploads: ${uploads.length}; socket closes: ${JSON.stringify(closes)}; ` +
    `rms: ${rms.toFixed(4)}; worst channel difference: ${worst}`);
if (failures.length) {
    for (const failure of failures)
        console.error('FAIL ' + failure);
    process.exit(1);
}
console.log('the services game passed');
