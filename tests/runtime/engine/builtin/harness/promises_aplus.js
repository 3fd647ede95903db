'use strict';
// Runs the Promises/A+ compliance suite (promises-aplus-tests) against the window's Promise of the
// bundled browser environment, booted into a fake runtime whose timers run on node's clock.
//
// node promises_aplus.js <bundled script folder> <generated list of velmo_native functions>

const path = require('node:path');
const promisesAplusTests = require('promises-aplus-tests');
const { createWorld } = require('./fakeNative');

const [scriptDir, nativeFunctions] = process.argv.slice(2);
if (!scriptDir || !nativeFunctions) {
    console.error('usage: node promises_aplus.js <bundled script folder> <generated list of velmo_native functions>');
    process.exit(2);
}

const world = createWorld({ nativeFunctions, realTimers: true });
// The suite checks reasons with `instanceof TypeError` against node's own class; the script world
// is another realm, so it throws node's.
world.global.TypeError = TypeError;
if (!world.evaluate(path.join(scriptDir, 'WebGame.js'), 'velmo://native/WebGame.js'))
    process.exit(1);
const Promise = world.global.Promise;
// Rejections the suite leaves unhandled would be reported by the frame tick, which this run has not.

const adapter = {
    resolved: (value) => Promise.resolve(value),
    rejected: (reason) => Promise.reject(reason),
    deferred() {
        const deferred = {};
        deferred.promise = new Promise((resolve, reject) => {
            deferred.resolve = resolve;
            deferred.reject = reject;
        });
        return deferred;
    },
};

// Prints each failure and the closing count.
function Reporter(runner) {
    let passed = 0;
    let failed = 0;
    runner.on('pass', () => { passed++; });
    runner.on('fail', (test, error) => {
        failed++;
        process.stdout.write('FAIL ' + test.fullTitle() + ': ' + (error && error.message) + '\n');
    });
    runner.on('end', () => { process.stdout.write(passed + ' passed, ' + failed + ' failed\n'); });
}

// The suite's own delays are 50 ms or less; its 200 ms per-case limit fails under a loaded CI
// machine running other suites at once, so give each case room: 5 s was still passed once on a
// machine at load 20, where node's timers fired seconds late. A case that hangs still fails here,
// well inside the test's own limit.
promisesAplusTests(adapter, { reporter: Reporter, timeout: 30000 }, (error) => {
    process.exit(error ? 1 : 0);
});
