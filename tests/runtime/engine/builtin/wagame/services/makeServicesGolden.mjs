// Makes servicesFrame.golden.png, the frame the services game draws, with another canvas
// implementation (@napi-rs/canvas, Skia): the background, then the packaged and the downloaded
// picture at their places. Run it again only when the game's drawing changes:
//
//   node makeServicesGolden.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createCanvas, loadImage } from '@napi-rs/canvas';
import { CANVAS_SIZE, BACKGROUND, PACKAGED_AT, DOWNLOADED_AT, packagedPng, downloadedPng } from './servicesGameFiles.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const canvas = createCanvas(...CANVAS_SIZE);
const context = canvas.getContext('2d');
context.fillStyle = `rgb(${BACKGROUND.join(', ')})`;
context.fillRect(0, 0, ...CANVAS_SIZE);
context.drawImage(await loadImage(packagedPng()), ...PACKAGED_AT);
context.drawImage(await loadImage(downloadedPng()), ...DOWNLOADED_AT);
fs.writeFileSync(path.join(here, 'servicesFrame.golden.png'), canvas.encodeSync('png'));
