// The peer for the WebSocket benchmark: the npm ws client doing what the native socket does in
// WebSocketBench.cpp, against the same echo server: N sequential 32-byte round trips, then M
// messages sent at once and all their echoes. Prints one JSON line of its figures.
//
//   node nodeClientBench.mjs <echo URL> <sequential count> <pipelined count>

import { WebSocket } from 'ws';

const [url, sequentialText, pipelinedText] = process.argv.slice(2);
const sequential = Number(sequentialText);
const pipelined = Number(pipelinedText);
const message = 'x'.repeat(32);

const socket = new WebSocket(url);
await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });

let onEcho = null;
socket.on('message', () => onEcho());

const roundTrips = [];
for (let i = 0; i < sequential; i++) {
    const start = process.hrtime.bigint();
    await new Promise((resolve) => { onEcho = resolve; socket.send(message); });
    roundTrips.push(Number(process.hrtime.bigint() - start) / 1000);
}
roundTrips.sort((a, b) => a - b);

const start = process.hrtime.bigint();
await new Promise((resolve) => {
    let left = pipelined;
    onEcho = () => { if (--left === 0) resolve(); };
    for (let i = 0; i < pipelined; i++)
        socket.send(message);
});
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
socket.close();

process.stdout.write(JSON.stringify({
    medianUs: roundTrips[Math.floor(roundTrips.length / 2)],
    p99Us: roundTrips[Math.floor(roundTrips.length * 0.99)],
    perSecond: pipelined / seconds,
}) + '\n');
