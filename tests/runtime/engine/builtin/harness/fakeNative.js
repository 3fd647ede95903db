'use strict';
// A stand-in for the runtime under node, for the built-in script tests: a script world (a vm
// context) holding a `velmo_native` object with the native API's functions in their order, the
// flags the script engine sets on it, the runtime's timer list and its frame tick. Test-only: the
// functions answer with fixed values or the empty value of their result, and nothing is drawn,
// downloaded or stored.

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

// The native API's functions, in their order of definition: the list the build writes from the
// runtime's own table (velmoNativeFunctions.json, generated).
function functionNames(file) {
    if (!file)
        throw new Error('createWorld needs settings.nativeFunctions, the generated list of velmo_native functions');
    return JSON.parse(fs.readFileSync(file, 'utf8'));
}

const MODE_MINI_GAME = 1;

// The DOM classes the runtime installs on `velmo_native`, reduced to what the environment reads:
// an element's attributes and a canvas's size.
const DOM_CLASSES = `
class Node {}
class Text extends Node {}
class HTMLElement extends Node {
    constructor() { super(); this.attributes = {}; }
    getAttribute(name) { return Object.prototype.hasOwnProperty.call(this.attributes, name) ? this.attributes[name] : null; }
    setAttribute(name, value) { this.attributes[name] = String(value); }
}
class HTMLAnchorElement extends HTMLElement {}
class HTMLCanvasElement extends HTMLElement {
    constructor() { super(); this.width = 300; this.height = 150; }
}
class HTMLVideoElement extends HTMLElement {}
class HTMLInputElement extends HTMLElement {}
class HTMLTextAreaElement extends HTMLElement {}
class HTMLScriptElement extends HTMLElement {}
({ Node, Text, HTMLElement, HTMLAnchorElement, HTMLCanvasElement, HTMLVideoElement,
   HTMLInputElement, HTMLTextAreaElement, HTMLScriptElement })
`;

// The runtime's script console: each level to one line.
const CONSOLE = `
(function (write) {
    const line = (level) => function (...args) { if (args.length) write(level, args.map(String).join(' ')); };
    return { debug: line('debug'), info: line('info'), log: line('log'), warn: line('warn'), error: line('error') };
})
`;

// The runtime's timer list: ids from 1, whole milliseconds, fired only by update, in the order
// added; timers added during an update wait for the next one.
class Timers {
    constructor(call) {
        this.call = call;
        this.counter = 0;
        this.active = [];
        this.pending = [];
    }

    add(repeat, interval, callback) {
        const id = ++this.counter;
        this.pending.push({ id, interval, callback, repeat, removed: false, remaining: interval });
        return id;
    }

    remove(id) {
        const list = this.active.length === 0 || this.active[this.active.length - 1].id < id
            ? this.pending : this.active;
        const timer = list.find((t) => t.id === id);
        if (!timer)
            return false;
        timer.removed = true;
        timer.callback = null;
        return true;
    }

    update(dt) {
        if (this.pending.length) {
            this.active.push(...this.pending);
            this.pending = [];
        }
        if (!this.active.length)
            return;
        const step = Math.trunc(dt * 1000) | 0;
        const walk = this.active.slice();
        let finished = 0;
        for (const timer of walk) {
            if (timer.removed) {
                finished++;
                continue;
            }
            timer.remaining = (timer.remaining - step) | 0;
            if (timer.remaining > 0)
                continue;
            if (timer.callback)
                this.call(timer.callback);
            if (timer.repeat) {
                timer.remaining = timer.interval;
                continue;
            }
            timer.removed = true;
            timer.callback = null;
            finished++;
        }
        if (finished)
            this.active = this.active.filter((t) => !t.removed);
    }
}

// The same list on node's own clock, for suites that wait in real time.
class RealTimers {
    constructor(call) {
        this.call = call;
        this.counter = 0;
        this.handles = new Map();
    }

    add(repeat, interval, callback) {
        const id = ++this.counter;
        const fire = () => {
            if (!repeat)
                this.handles.delete(id);
            this.call(callback);
        };
        const delay = Math.max(interval, 0);
        this.handles.set(id, repeat ? setInterval(fire, delay) : setTimeout(fire, delay));
        return id;
    }

    remove(id) {
        const handle = this.handles.get(id);
        if (handle === undefined)
            return false;
        clearTimeout(handle);
        clearInterval(handle);
        this.handles.delete(id);
        return true;
    }
}

function toUint32(value) {
    const n = Number(value);
    return Number.isNaN(n) ? 0 : n >>> 0;
}

// base64 of Latin-1 text and back, as the runtime does it: the empty string for a character
// above U+00FF, characters outside the alphabet skipped when decoding.
function btoaAtob(text, encode) {
    text = String(text);
    if (encode) {
        for (const ch of text) {
            if (ch.codePointAt(0) > 0xff)
                return '';
        }
        return Buffer.from(text, 'latin1').toString('base64');
    }
    return Buffer.from(text.replace(/[^A-Za-z0-9+/]/g, ''), 'base64').toString('latin1');
}

// Makes a script world. settings: nativeFunctions (the generated list of velmo_native's
// functions), mode (runtime mode, default 0), options (runtime options), realTimers (timers on
// node's clock instead of the frame tick), print (line writer).
function createWorld(settings = {}) {
    const mode = settings.mode || 0;
    const runtimeOptions = Object.assign({}, settings.options);
    const print = settings.print || ((text) => process.stdout.write(text + '\n'));
    const context = vm.createContext({});
    const global = vm.runInContext('this', context);
    let nowMs = 0;
    let reporting = false;
    const world = { context, global, mode, errors: [] };

    // An exception thrown into native code goes to the engine's report, which calls the page's
    // "onError" once (not again for an error raised while reporting).
    function reportException(error) {
        world.errors.push(error);
        process.stderr.write('JS Error: ' + String(error && error.stack ? error.stack : error) + '\n');
        if (reporting)
            return;
        reporting = true;
        try {
            if (typeof native.onError === 'function')
                native.onError(error);
        } catch (ignored) {
        } finally {
            reporting = false;
        }
    }

    function callScript(fn, ...args) {
        try {
            return fn.apply(undefined, args);
        } catch (error) {
            reportException(error);
            return undefined;
        }
    }

    const timers = settings.realTimers ? new RealTimers(callScript) : new Timers(callScript);
    const domClasses = vm.runInContext(DOM_CLASSES, context);
    const native = vm.runInContext('({})', context);
    const answers = {
        getUserAgent: () => 'Mozilla/5.0 (Linux; x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/61.0.2883.95 Mobile Safari/537.36 VelmoNative',
        getPlatform: () => 'x86_64',
        getSystemInfo: () => '{"brand":"Velmo","model":"x86_64","platform":"linux","system":"Linux","language":"zh"}',
        getVersion: () => '1.1.2',
        btoa_atob: (text, encode) => btoaAtob(text, Boolean(encode)),
        getWindowInnerWidth: () => 375,
        getWindowInnerHeight: () => 667,
        getDevicePixelRatio: () => 2,
        createCanvas: () => new domClasses.HTMLCanvasElement(),
        getOption: (key) => (Object.prototype.hasOwnProperty.call(runtimeOptions, String(key))
            ? runtimeOptions[String(key)] : null),
        loadArchive: () => true,
        loadResource: (...args) => (args.length === 2 || args.length === 7 ? -1 : undefined),
        addTimer: (callback, delay, repeat) => (typeof callback === 'function'
            ? timers.add(Boolean(repeat), toUint32(delay) | 0, callback) : 0),
        removeTimer: (id) => { timers.remove(toUint32(id)); },
        performanceNow: () => nowMs,
        capability: (name) => String(name) === 'Promise',
        log: (level, text) => { if (toUint32(level) <= 3) print('JS:' + level + ' ' + text); },
    };
    for (const name of functionNames(settings.nativeFunctions)) {
        const answer = answers[name] || (() => undefined);
        Object.defineProperty(answer, 'name', { value: name });
        native[name] = answer;
    }
    Object.assign(native, domClasses);
    native.global = global;
    native.nativeConsole = true;
    native.jsengine = 'jsc';
    native.jsinspector = false;
    native.nativeGLBatch = false;
    native.mode = mode;
    global.velmo_native = native;
    global.nativeRender = false;
    global.console = vm.runInContext(CONSOLE, context)((level, text) => print('console.' + level + ': ' + text));

    // One frame of the runtime's tick: unhandled rejections, "onTick" with the clock, then timers.
    world.advance = function (seconds = 1 / 60) {
        nowMs += seconds * 1000;
        if (typeof native.tickPendingReject === 'function')
            callScript(native.tickPendingReject);
        const presented = typeof native.onTick === 'function' ? callScript(native.onTick, nowMs) : false;
        if (timers.update)
            timers.update(seconds);
        return presented;
    };

    // Evaluates a script file under a source name; an exception goes to the report.
    world.evaluate = function (file, sourceName) {
        const code = fs.readFileSync(file, 'utf8');
        try {
            vm.runInContext(code, context, { filename: sourceName || file });
            return true;
        } catch (error) {
            print('load ' + (sourceName || file) + ' error');
            reportException(error);
            return false;
        }
    };

    // The built-in scripts of the mode, as the player evaluates them at start.
    world.bootBuiltins = function (scriptDir) {
        let ok = true;
        if (mode !== MODE_MINI_GAME) {
            ok = world.evaluate(path.join(scriptDir, 'ZXMLParser.js'), 'velmo://native/ZXMLParser.js') && ok;
            ok = world.evaluate(path.join(scriptDir, 'WebGame.js'), 'velmo://native/WebGame.js') && ok;
        }
        if (mode !== 0)
            ok = world.evaluate(path.join(scriptDir, 'WAGame.js'), 'velmo://native/WAGame.js') && ok;
        return ok;
    };

    return world;
}

module.exports = { createWorld };
