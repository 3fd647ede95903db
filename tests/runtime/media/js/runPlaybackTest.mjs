// Runs playback.test.js inside the running game and checks the sound it made.
//
// Makes the tone file with sox (0.6 s of 440 Hz, then 0.6 s of 880 Hz, as OGG Vorbis), serves it
// on 127.0.0.1 at an ephemeral port, runs `velmo --headless --audio-out <wav>` with the given
// arguments and the port as the option test.httpPort, then reads the WAV: every stretch of sound
// must start and end where the test's marks say (within 50 ms, after lining the first sound up
// with the first mark), at the pitch of that part of the file, and a paused stretch is silent.
//
//   node runPlaybackTest.mjs <velmo> <velmo arguments...>

import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const [velmo, ...velmoArguments] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-playback-'));
const half = (name, hertz) => {
    const file = path.join(work, name);
    execFileSync('sox', ['-n', '-r', '44100', '-c', '1', '-b', '16', file, 'synth', '0.6', 'sine', String(hertz), 'vol', '0.5']);
    return file;
};
const tone = path.join(work, 'tone.ogg');
execFileSync('sox', [half('low.wav', 440), half('high.wav', 880), tone]);
const toneBytes = fs.readFileSync(tone);

const server = http.createServer((request, response) => {
    if (request.url === '/tone.ogg') {
        response.writeHead(200, { 'Content-Type': 'audio/ogg', 'Content-Length': toneBytes.length });
        response.end(toneBytes);
    } else {
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        response.end('not here');
    }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;

const wavPath = path.join(work, 'mix.wav');
const marks = new Map();
const child = spawn(velmo, ['--headless', '--audio-out', wavPath, ...velmoArguments, '--option', `test.httpPort=${port}`],
    { stdio: ['ignore', 'pipe', 'inherit'] });
readline.createInterface({ input: child.stdout }).on('line', (line) => {
    console.log(line);
    const found = /^MARK (\S+) (\S+)$/.exec(line);
    if (found)
        marks.set(found[1], Number(found[2]));
});
const [code, signal] = await new Promise((resolve) => child.on('exit', (c, s) => resolve([c, s])));
server.close();
if (signal || code !== 0) {
    console.error(signal ? `velmo ended by ${signal}` : `velmo exited with ${code}`);
    process.exit(1);
}

// -- The WAV: 16-bit stereo; the left channel is enough (the sources are centred).
function readWav(file) {
    const bytes = fs.readFileSync(file);
    let offset = 12, rate = 0, channels = 0;
    while (offset + 8 <= bytes.length) {
        const id = bytes.toString('ascii', offset, offset + 4);
        const size = bytes.readUInt32LE(offset + 4);
        if (id === 'fmt ') {
            channels = bytes.readUInt16LE(offset + 10);
            rate = bytes.readUInt32LE(offset + 12);
        } else if (id === 'data') {
            const frames = Math.floor(Math.min(size, bytes.length - offset - 8) / (2 * channels));
            const samples = new Float64Array(frames);
            for (let i = 0; i < frames; i++)
                samples[i] = bytes.readInt16LE(offset + 8 + i * 2 * channels) / 32768;
            return { rate, samples };
        }
        offset += 8 + size + (size & 1);
    }
    throw new Error('no data chunk in ' + file);
}
const { rate, samples } = readWav(wavPath);

const rms = (from, to) => {
    let sum = 0;
    for (let i = from; i < to; i++)
        sum += samples[i] * samples[i];
    return Math.sqrt(sum / Math.max(1, to - from));
};
// Power at one frequency (Goertzel).
const power = (from, to, hertz) => {
    const k = 2 * Math.cos(2 * Math.PI * hertz / rate);
    let s1 = 0, s2 = 0;
    for (let i = from; i < to; i++) {
        const s0 = samples[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
};

// Stretches of sound: 5 ms windows above a floor, gaps shorter than 20 ms joined.
const window = Math.round(rate * 0.005);
const stretches = [];
for (let start = 0; start + window <= samples.length; start += window) {
    if (rms(start, start + window) < 0.01)
        continue;
    const previous = stretches[stretches.length - 1];
    if (previous && start - previous.end <= rate * 0.02)
        previous.end = start + window;
    else
        stretches.push({ start, end: start + window });
}

// What the marks say: [first mark, last mark, volume, pitch at the start, pitch at the end].
const expected = [
    ['audio.play', 'audio.ended', 1, 440, 880],
    ['audio.seek.play', 'audio.seek.pause', 0.5, 440, 440],
    ['audio.seek.resume', 'audio.seek.ended', 0.5, 880, 880],
    ['howler.play', 'howler.end', 0.8, 440, 880],
    ['howler.seek.play', 'howler.seek.pause', 0.8, 440, 440],
    ['howler.seek.resume', 'howler.seek.end', 0.8, 880, 880],
];
const problems = [];
for (const [from, to] of expected) {
    if (!marks.has(from) || !marks.has(to))
        problems.push(`no marks ${from} and ${to}`);
}
if (stretches.length !== expected.length)
    problems.push(`${stretches.length} stretches of sound, not ${expected.length}: ` +
        stretches.map((s) => `${(s.start / rate).toFixed(3)}-${(s.end / rate).toFixed(3)}`).join(' '));
if (problems.length === 0) {
    const shift = stretches[0].start / rate - marks.get('audio.play');
    const fullRms = rms(stretches[0].start + window, stretches[0].end - window);
    expected.forEach(([from, to, volume, firstPitch, lastPitch], index) => {
        const stretch = stretches[index];
        const start = stretch.start / rate - shift, end = stretch.end / rate - shift;
        if (Math.abs(start - marks.get(from)) > 0.05)
            problems.push(`${from}: sound starts at ${start.toFixed(3)}, mark ${marks.get(from)}`);
        if (Math.abs(end - marks.get(to)) > 0.05)
            problems.push(`${to}: sound ends at ${end.toFixed(3)}, mark ${marks.get(to)}`);
        const level = rms(stretch.start + window, stretch.end - window) / fullRms;
        if (Math.abs(level - volume) > 0.08)
            problems.push(`${from}: level ${level.toFixed(3)} of the first, not ${volume}`);
        const piece = Math.round(rate * 0.1), margin = Math.round(rate * 0.02);
        const pitch = (at) => (power(at, at + piece, 440) > power(at, at + piece, 880) ? 440 : 880);
        const heardFirst = pitch(stretch.start + margin), heardLast = pitch(stretch.end - margin - piece);
        if (heardFirst !== firstPitch || heardLast !== lastPitch)
            problems.push(`${from}: pitch ${heardFirst} then ${heardLast}, not ${firstPitch} then ${lastPitch}`);
    });
}
fs.rmSync(work, { recursive: true, force: true });
if (problems.length) {
    for (const problem of problems)
        console.error('WAV: ' + problem);
    process.exit(1);
}
console.log(`WAV: ${expected.length} stretches of sound where the marks put them`);
