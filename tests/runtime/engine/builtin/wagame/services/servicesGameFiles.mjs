// The services game's generated files, shared by its runner and its golden maker: the two
// pictures (opaque, so drawing them involves no blending), the tone, and a stored zip writer.

import zlib from 'node:zlib';
import { PNG } from 'pngjs';

// Where game.js draws each picture on a 320 × 240 canvas filled with BACKGROUND.
export const CANVAS_SIZE = [320, 240];
export const BACKGROUND = [40, 60, 90];
export const PACKAGED_AT = [16, 24];
export const DOWNLOADED_AT = [120, 40];

function png(width, height, colour) {
    const picture = new PNG({ width, height });
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const [r, g, b] = colour(x, y);
            picture.data.set([r, g, b, 255], (y * width + x) * 4);
        }
    }
    return PNG.sync.write(picture);
}

// Gradients that differ in each direction, so a flipped, shifted or scaled copy shows.
export const packagedPng = () => png(64, 48, (x, y) => [x * 4, y * 5, 200]);
export const downloadedPng = () => png(48, 64, (x, y) => [255 - x * 5, 100, y * 4]);

// Half a second of 440 Hz, 16-bit mono WAV.
export function toneWav() {
    const rate = 44100;
    const frames = rate / 2;
    const bytes = Buffer.alloc(44 + frames * 2);
    bytes.write('RIFF', 0, 'ascii');
    bytes.writeUInt32LE(36 + frames * 2, 4);
    bytes.write('WAVEfmt ', 8, 'ascii');
    bytes.writeUInt32LE(16, 16);
    bytes.writeUInt16LE(1, 20);
    bytes.writeUInt16LE(1, 22);
    bytes.writeUInt32LE(rate, 24);
    bytes.writeUInt32LE(rate * 2, 28);
    bytes.writeUInt16LE(2, 32);
    bytes.writeUInt16LE(16, 34);
    bytes.write('data', 36, 'ascii');
    bytes.writeUInt32LE(frames * 2, 40);
    for (let i = 0; i < frames; i++)
        bytes.writeInt16LE(Math.round(16000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
    return bytes;
}

// A zip of stored entries: [[name, bytes], ...].
export function storedZip(entries) {
    const locals = [];
    const centrals = [];
    let offset = 0;
    for (const [name, data] of entries) {
        const nameBytes = Buffer.from(name, 'utf8');
        const crc = zlib.crc32(data);
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034b50, 0);
        local.writeUInt16LE(20, 4);
        local.writeUInt32LE(crc, 14);
        local.writeUInt32LE(data.length, 18);
        local.writeUInt32LE(data.length, 22);
        local.writeUInt16LE(nameBytes.length, 26);
        const central = Buffer.alloc(46);
        central.writeUInt32LE(0x02014b50, 0);
        central.writeUInt16LE(20, 4);
        central.writeUInt16LE(20, 6);
        central.writeUInt32LE(crc, 16);
        central.writeUInt32LE(data.length, 20);
        central.writeUInt32LE(data.length, 24);
        central.writeUInt16LE(nameBytes.length, 28);
        central.writeUInt32LE(offset, 42);
        locals.push(local, nameBytes, data);
        centrals.push(central, nameBytes);
        offset += local.length + nameBytes.length + data.length;
    }
    const directory = Buffer.concat(centrals);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(entries.length, 8);
    end.writeUInt16LE(entries.length, 10);
    end.writeUInt32LE(directory.length, 12);
    end.writeUInt32LE(offset, 16);
    return Buffer.concat([...locals, directory, end]);
}
