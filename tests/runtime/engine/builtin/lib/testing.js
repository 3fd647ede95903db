// The built-in script tests' library: plain script, evaluated after the built-in scripts and
// before a test file, in whatever runs them (node's harness now, the engine later). It needs one
// object from its host, VelmoTestHost: advance (seconds) runs one frame of the runtime's tick and
// answers "onTick"'s result; print (text) writes a line; finish (passed, failed) writes
// "N passed, N failed" and ends the run.
//
// Tests run one after another; a test fails when it throws. A test that waits for something that
// takes real time (a socket, a download) is a generator that yields T.until(done, what): the test
// goes on in a later frame, in a turn of its own, once done() answers true (VelmoTestHost's
// onFrame; see app/host/JsTestHost.h), and the tests after it and finish wait for it. Stubs of
// `velmo_native` functions and console captures last until the end of their test.

var VelmoTest = (function () {
    'use strict';
    var host = VelmoTestHost;
    var passed = 0;
    var failed = 0;
    var restorers = [];

    function describe(value) {
        if (typeof value === 'string')
            return JSON.stringify(value);
        if (typeof value === 'function')
            return 'function ' + value.name;
        try {
            var text = JSON.stringify(value);
            return text === undefined ? String(value) : text;
        } catch (e) {
            return String(value);
        }
    }

    function fail(message, what) {
        throw new Error((what ? what + ': ' : '') + message);
    }

    function sameValue(a, b, seen) {
        if (Object.is(a, b))
            return true;
        if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null)
            return false;
        if (Array.isArray(a) !== Array.isArray(b))
            return false;
        if (seen.indexOf(a) >= 0)
            return true;
        seen.push(a);
        var keysA = Object.keys(a);
        var keysB = Object.keys(b);
        if (keysA.length !== keysB.length)
            return false;
        for (var i = 0; i < keysA.length; i++) {
            var key = keysA[i];
            if (!Object.prototype.hasOwnProperty.call(b, key) || !sameValue(a[key], b[key], seen))
                return false;
        }
        return true;
    }

    function restoreAll() {
        while (restorers.length)
            restorers.pop()();
    }

    function ended(name, error) {
        if (error === undefined) {
            passed++;
        } else {
            failed++;
            host.print('FAIL ' + name + ': ' + (error && error.message ? error.message : error));
        }
        restoreAll();
    }

    // The test going on over frames, {name, steps, wait}, and what waits for it to end (the tests
    // after it and finish).
    var current = null;
    var queued = [];
    // The real time a wait may take: it only keeps a broken peer from hanging the run (a loaded
    // machine took 20,000 frames to open a loopback socket).
    var kWaitMs = 60000;

    function inTurn(run) {
        if (current || queued.length)
            queued.push(run);
        else
            run();
    }

    // Runs the current test on until it waits for what is not there yet, or ends.
    function goOn() {
        var test = current;
        try {
            for (;;) {
                if (test.wait) {
                    if (!test.wait.done()) {
                        if (Date.now() > test.wait.limit)
                            throw new Error('gave up waiting for ' + test.wait.what);
                        return;
                    }
                    test.wait = null;
                }
                var step = test.steps.next();
                if (step.done)
                    break;
                test.wait = { done: step.value.done, what: step.value.what, limit: Date.now() + kWaitMs };
            }
            ended(test.name);
        } catch (error) {
            ended(test.name, error);
        }
        current = null;
        delete host.onFrame;
        while (!current && queued.length)
            queued.shift()();
    }

    return {
        // Runs one test now, or once the test going on over frames has ended.
        test: function (name, body) {
            inTurn(function () {
                var steps;
                try {
                    steps = body();
                } catch (error) {
                    ended(name, error);
                    return;
                }
                if (!steps || typeof steps.next !== 'function') {
                    ended(name);
                    return;
                }
                current = { name: name, steps: steps, wait: null };
                host.onFrame = goOn;
                goOn();
            });
        },
        // What a generator test yields to wait, frame by frame, until done() answers true.
        until: function (done, what) {
            return { done: done, what: what };
        },
        // Names a test that cannot run in this host, and why; it counts as neither passed nor
        // failed.
        skip: function (name, reason) {
            host.print('SKIP ' + name + ': ' + reason);
        },
        // Object.is equality.
        eq: function (actual, expected, what) {
            if (!Object.is(actual, expected))
                fail('expected ' + describe(expected) + ', got ' + describe(actual), what);
        },
        // Equality of plain data: arrays and own enumerable properties, compared deeply.
        same: function (actual, expected, what) {
            if (!sameValue(actual, expected, []))
                fail('expected ' + describe(expected) + ', got ' + describe(actual), what);
        },
        ok: function (condition, what) {
            if (!condition)
                fail('expected true', what);
        },
        // Answers what body threw; fails when it threw nothing.
        thrown: function (body, what) {
            try {
                body();
            } catch (error) {
                return error;
            }
            fail('expected a throw', what);
        },
        // Replaces velmo_native[name] for the rest of the test; answers the list of argument lists
        // of its calls. implementation (optional) gives the result.
        stubNative: function (name, implementation) {
            return this.stub(velmo_native, name, implementation);
        },
        // The same for a function of any object (the native document's, say).
        stub: function (object, name, implementation) {
            var calls = [];
            var original = object[name];
            object[name] = function () {
                var args = Array.prototype.slice.call(arguments);
                calls.push(args);
                return implementation ? implementation.apply(this, args) : undefined;
            };
            restorers.push(function () { object[name] = original; });
            return calls;
        },
        // A main canvas of side x side pixels and its WebGL context, which draws into the window.
        windowWebGL: function (side) {
            var canvas = velmo_native.createCanvas(true);
            canvas.width = canvas.height = side;
            return velmo_native.getContext(canvas, 1, 15);
        },
        // Records console lines for the rest of the test: answers a list of {level, args}.
        captureConsole: function () {
            var lines = [];
            ['debug', 'info', 'log', 'warn', 'error'].forEach(function (level) {
                var original = console[level];
                console[level] = function () {
                    lines.push({ level: level, args: Array.prototype.slice.call(arguments) });
                };
                restorers.push(function () { console[level] = original; });
            });
            return lines;
        },
        // Sets window[name] for the rest of the test (deleted afterwards when it was absent).
        setGlobal: function (name, value) {
            var window = velmo_native.global;
            var had = Object.prototype.hasOwnProperty.call(window, name);
            var original = window[name];
            window[name] = value;
            restorers.push(function () {
                if (had)
                    window[name] = original;
                else
                    delete window[name];
            });
        },
        // Runs frames of the runtime's tick; answers the last "onTick" result.
        advance: function (frames, seconds) {
            var presented = false;
            for (var i = 0; i < (frames === undefined ? 1 : frames); i++)
                presented = host.advance(seconds === undefined ? 1 / 60 : seconds);
            return presented;
        },
        finish: function () {
            inTurn(function () { host.finish(passed, failed); });
        },
    };
})();
