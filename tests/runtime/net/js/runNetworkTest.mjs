// Runs the in-game request tests: starts the loopback fault server (tests/support/
// http_fault_server.py), which also serves this folder's files under /static/ (the browser's
// recorded event sequences), then `velmo --headless` with the given arguments, the server's
// port as the option test.httpPort and an entry page on the server. Exits as velmo exits; velmo's own output is the result.
//
//   node runNetworkTest.mjs <velmo> <velmo arguments...>

import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import readline from 'node:readline';

const here = path.dirname(fileURLToPath(import.meta.url));
const [velmo, ...velmoArguments] = process.argv.slice(2);
const server = spawn('python3', [path.join(here, '../../../support/http_fault_server.py'), '--static', here],
    { stdio: ['pipe', 'pipe', 'inherit'] });
const ready = await new Promise((resolve) => {
    readline.createInterface({ input: server.stdout }).once('line', resolve);
});
const port = ready.split(' ')[1];

// The page stands among the server's resources, so the preload folder holds what lies beside it.
const child = spawn(velmo, ['--headless', ...velmoArguments, '--option', `test.httpPort=${port}`,
    '--entry', `http://127.0.0.1:${port}/res/index.html`],
    { stdio: 'inherit' });
child.on('exit', (code, signal) => {
    server.stdin.end();
    if (signal)
        console.error(`velmo ended by ${signal}`);
    process.exit(code === null ? 1 : code);
});
