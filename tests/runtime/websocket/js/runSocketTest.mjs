// Runs the in-game socket test: starts the loopback servers (tests/support/webSocketServers.mjs)
// and a socket.io server, then `velmo --headless` with the given arguments, the servers' ports
// as options (test.<name>Port) and the test authority trusted through the setting
// "net.extraCaFile". Exits as velmo exits; velmo's own output ("N passed, N failed") is the
// result.
//
//   node runSocketTest.mjs <velmo> <velmo arguments...>

import { spawn } from 'node:child_process';
import http from 'node:http';
import { Server } from 'socket.io';
import { startWebSocketServers } from '../../../support/webSocketServers.mjs';

const [velmo, ...velmoArguments] = process.argv.slice(2);
const servers = await startWebSocketServers();

const socketIoHttp = http.createServer();
const socketIo = new Server(socketIoHttp, { transports: ['websocket'] });
socketIo.on('connection', (socket) => {
    socket.on('hello', (text, ack) => {
        if (typeof ack === 'function')
            ack('ack:' + text);
    });
    socket.emit('binary', Buffer.from([1, 2, 3, 255]), 'label');
});
await new Promise((resolve) => socketIoHttp.listen(0, '127.0.0.1', resolve));

const options = [];
for (const [name, value] of Object.entries({ ...servers.ports, socketIo: socketIoHttp.address().port }))
    options.push('--option', `test.${name}Port=${value}`);
options.push('--setting', `net.extraCaFile=${servers.caFile}`);

const child = spawn(velmo, ['--headless', ...velmoArguments, ...options], { stdio: 'inherit' });
child.on('exit', (code, signal) => {
    socketIo.close();
    servers.stop();
    if (signal)
        console.error(`velmo ended by ${signal}`);
    process.exit(code === null ? 1 : code);
});
