// Loopback WebSocket servers for the socket tests and the benchmark, on 127.0.0.1 and ports the
// system picks. Run as a program it starts them all, prints one JSON line with their ports (and
// the test authority's PEM file), and serves until it is killed or its standard input closes.
//
// plain (npm ws over http):
//   /echo                 sends every message back as it came (text as text, binary as binary)
//   /close?code=&reason=  the server closes at once with that code and reason
//   /closeNoCode          the server closes at once with a frame without a code
//   /report               sends the code and reason of the last /echo connection's close, as JSON
//   /big?bytes=N          sends one binary message of N bytes
//   /chat                 accepts only clients that offer the subprotocol "chat"; sends the
//                         protocol it chose, then echoes
//   /flood?count=N&bytes=B  sends N text messages of B bytes at once, each beginning with its
//                         number in 8 digits
//   /stream               sends text messages of about 1 KB, JSON {"n": <number from 0>, ...}, as fast
//                         as TCP takes them until the client closes; after a minute, a hang guard,
//                         it sends "end" and closes
//   /floodHeld?written=W  answers, once the last /flood has handed W bytes to TCP and still holds
//                         some it could not, {"written": ..., "held": ...}: the client it floods
//                         is not reading
// wssTrusted / wssUntrusted: /echo over TLS; the first with a certificate for "localhost" signed
//   by the test authority (caFile), the second with a self-signed one.
// raw (hand-made answers, node's net):
//   /badUtf8   upgrades, then sends a text frame that is not UTF-8
//   /status403 answers 403 Forbidden
//   /silent    reads the request and never answers
//   /drop      upgrades, then drops the connection without a close frame
//   /otherProtocol  upgrades choosing the subprotocol "other"
//   /badUtf8Deaf    as /badUtf8, then ignores the client's close and keeps the connection
//   /bigDeaf        upgrades, sends one binary message of 2048 bytes, then ignores everything
//   /deaf           upgrades, then ignores everything the client sends, its close included
// refused: a port nothing listens on.

import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { WebSocketServer } from 'ws';

const HOST = '127.0.0.1';
// RFC 6455 section 1.3.
const WS_GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

function listen(server) {
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, HOST, () => resolve(server.address().port));
    });
}

// A port that was free a moment ago and that nothing listens on now.
async function refusedPort() {
    const server = net.createServer();
    const port = await listen(server);
    await new Promise((resolve) => server.close(resolve));
    return port;
}

// A test authority, a certificate for "localhost" that it signed, and a self-signed one, made
// by the openssl tool in a fresh folder.
function makeCertificates() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-wss-'));
    const file = (name) => path.join(dir, name);
    const openssl = (...args) => execFileSync('openssl', args, { stdio: ['ignore', 'ignore', 'pipe'] });
    fs.writeFileSync(file('san.ext'), 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n');
    openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=Velmo Test Authority',
        '-keyout', file('ca.key'), '-out', file('ca.pem'));
    openssl('req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=localhost', '-keyout', file('server.key'),
        '-out', file('server.csr'));
    openssl('x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca.key'),
        '-CAcreateserial', '-days', '2', '-extfile', file('san.ext'), '-out', file('server.pem'));
    openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=localhost',
        '-addext', 'subjectAltName=DNS:localhost', '-keyout', file('self.key'), '-out', file('self.pem'));
    return {
        dir,
        caFile: file('ca.pem'),
        trusted: { key: fs.readFileSync(file('server.key')), cert: fs.readFileSync(file('server.pem')) },
        untrusted: { key: fs.readFileSync(file('self.key')), cert: fs.readFileSync(file('self.pem')) },
    };
}

function echo(socket) {
    socket.on('message', (data, isBinary) => socket.send(data, { binary: isBinary }));
}

// The plain server's routes over one http server.
function plainRoutes(server) {
    const sockets = new WebSocketServer({ noServer: true });
    const chat = new WebSocketServer({
        noServer: true,
        handleProtocols: (protocols) => (protocols.has('chat') ? 'chat' : false),
    });
    let lastClose = null;
    let lastFlood = null;
    server.on('upgrade', (request, socket, head) => {
        const url = new URL(request.url, 'http://' + HOST);
        if (url.pathname === '/chat') {
            const offered = String(request.headers['sec-websocket-protocol'] || '').split(',').map((p) => p.trim());
            if (!offered.includes('chat')) {
                socket.end('HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
                return;
            }
            chat.handleUpgrade(request, socket, head, (ws) => {
                ws.send('protocol:' + ws.protocol);
                echo(ws);
            });
            return;
        }
        sockets.handleUpgrade(request, socket, head, (ws) => {
            switch (url.pathname) {
            case '/echo':
                echo(ws);
                ws.on('close', (code, reason) => { lastClose = { code, reason: reason.toString() }; });
                break;
            case '/close':
                ws.close(Number(url.searchParams.get('code')), url.searchParams.get('reason') || '');
                break;
            case '/closeNoCode':
                ws.close();
                break;
            case '/report':
                ws.send(JSON.stringify(lastClose));
                break;
            case '/big':
                ws.send(Buffer.alloc(Number(url.searchParams.get('bytes')), 7));
                break;
            case '/flood': {
                const count = Number(url.searchParams.get('count'));
                const bytes = Number(url.searchParams.get('bytes'));
                const padding = 'x'.repeat(Math.max(0, bytes - 8));
                const length = 8 + padding.length;
                // Each frame on the wire: RFC 6455's header of an unmasked frame, then the text.
                const header = length < 126 ? 2 : length < 65536 ? 4 : 10;
                lastFlood = { socket: ws, total: count * (header + length) };
                for (let i = 0; i < count; i++)
                    ws.send(String(i).padStart(8, '0') + padding);
                break;
            }
            case '/stream': {
                // About a kilobyte of a game's state, numbered: a handler that parses it falls
                // behind the server.
                const units = Array.from({ length: 20 }, (_, i) => ({ id: i, name: 'unit' + i, x: i * 1.5, hp: 100 }));
                const guard = Date.now() + 60000;
                let sent = 0;
                const pump = () => {
                    if (ws.readyState !== ws.OPEN)
                        return;
                    if (Date.now() > guard) {
                        ws.send('end');
                        ws.close(1000, 'guard');
                        return;
                    }
                    for (let i = 0; i < 256 && ws.readyState === ws.OPEN && ws.bufferedAmount < (1 << 20); i++)
                        ws.send(JSON.stringify({ n: sent++, units }));
                    if (ws.bufferedAmount < (1 << 20))
                        setImmediate(pump);
                    else
                        setTimeout(pump, 1);
                };
                pump();
                break;
            }
            case '/floodHeld': {
                const wanted = Number(url.searchParams.get('written'));
                const check = () => {
                    if (ws.readyState !== ws.OPEN)
                        return;
                    const held = lastFlood ? lastFlood.socket.bufferedAmount : 0;
                    const written = lastFlood ? lastFlood.total - held : 0;
                    if (written >= wanted && held > 0)
                        ws.send(JSON.stringify({ written, held }));
                    else
                        setTimeout(check, 5);
                };
                check();
                break;
            }
            default:
                ws.close(4404, 'no such path');
            }
        });
    });
}

function tlsEcho(credentials) {
    const server = https.createServer(credentials);
    const sockets = new WebSocketServer({ server });
    sockets.on('connection', echo);
    return server;
}

function acceptKey(key) {
    return crypto.createHash('sha1').update(key + WS_GUID).digest('base64');
}

// Answers by hand, for what a well-behaved server never does.
function rawServer() {
    return net.createServer((socket) => {
        let request = '';
        let endOnData = false;
        socket.on('error', () => {});
        socket.on('data', (chunk) => {
            if (request.includes('\r\n\r\n')) {
                // The client's answer (its close frame) ends the connection.
                if (endOnData)
                    socket.end();
                return;
            }
            request += chunk.toString('latin1');
            if (!request.includes('\r\n\r\n'))
                return;
            const target = request.split(' ')[1] || '/';
            const key = (/sec-websocket-key:\s*(\S+)/i.exec(request) || [])[1] || '';
            const upgrade = (extra) => socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n' +
                'Connection: Upgrade\r\nSec-WebSocket-Accept: ' + acceptKey(key) + '\r\n' + extra + '\r\n');
            switch (target) {
            case '/badUtf8':
                upgrade('');
                // FIN text frame of two bytes: 0xC3 0x28 is no UTF-8 sequence.
                socket.write(Buffer.from([0x81, 0x02, 0xC3, 0x28]));
                endOnData = true;
                break;
            case '/status403':
                socket.end('HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
                break;
            case '/silent':
                break;
            case '/drop':
                upgrade('');
                setImmediate(() => socket.destroy());
                break;
            case '/otherProtocol':
                upgrade('Sec-WebSocket-Protocol: other\r\n');
                break;
            case '/badUtf8Deaf':
                upgrade('');
                socket.write(Buffer.from([0x81, 0x02, 0xC3, 0x28]));
                break;
            case '/bigDeaf':
                upgrade('');
                // FIN binary frame with a 16-bit length of 2048.
                socket.write(Buffer.concat([Buffer.from([0x82, 0x7E, 0x08, 0x00]), Buffer.alloc(2048, 7)]));
                break;
            case '/deaf':
                upgrade('');
                break;
            default:
                socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n');
            }
        });
    });
}

// Starts every server; answers their ports, the authority's file and a function that stops them.
export async function startWebSocketServers() {
    const certificates = makeCertificates();
    const plain = http.createServer((request, response) => { response.writeHead(404); response.end(); });
    plainRoutes(plain);
    const trusted = tlsEcho(certificates.trusted);
    const untrusted = tlsEcho(certificates.untrusted);
    const raw = rawServer();
    const servers = [plain, trusted, untrusted, raw];
    const ports = {
        plain: await listen(plain),
        wssTrusted: await listen(trusted),
        wssUntrusted: await listen(untrusted),
        raw: await listen(raw),
        refused: await refusedPort(),
    };
    return {
        ports,
        caFile: certificates.caFile,
        stop() {
            for (const server of servers) {
                server.close();
                if (server.closeAllConnections)
                    server.closeAllConnections();
            }
            fs.rmSync(certificates.dir, { recursive: true, force: true });
        },
    };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const running = await startWebSocketServers();
    process.stdout.write(JSON.stringify({ ...running.ports, caFile: running.caFile }) + '\n');
    const stop = () => { running.stop(); process.exit(0); };
    process.on('SIGTERM', stop);
    process.stdin.on('end', stop);
    process.stdin.resume();
}
