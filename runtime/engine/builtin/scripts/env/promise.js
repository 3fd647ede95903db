// The window's Promise: Promises/A+ with then, catch, finally, all, race, resolve and reject.
//
// Unlike an engine promise, reactions do not run as microtasks: they go, as (callback, argument)
// pairs, into one queue that a timer flushes, so they run on the runtime's timer turn. A rejected
// promise that nobody has subscribed to is recorded for the frame's unhandled-rejection report;
// any subscription (then, catch, finally, or being adopted by another promise) takes it off, and
// the promise derived by that subscription is watched in its place, so an error handled further
// down a chain is not reported and an unhandled one is reported once.

import { setTimeout } from './timers.js';
import { trackRejection, untrackRejection } from './rejections.js';

const PENDING = 0;
const FULFILLED = 1;
const REJECTED = 2;

// ---------------------------------------------------------------------------------------------
// Reaction queue

const queue = new Array(1000);
let queued = 0;
// A flush runs. The turn limit stops a flush with nothing after it run (not even a finally), so a
// flush still marked when the next tick starts was stopped (dropStoppedFlush).
let flushing = false;

// Runs every queued pair in order, including pairs queued while it runs.
function flush() {
    flushing = true;
    for (let i = 0; i < queued; i += 2) {
        const callback = queue[i];
        const argument = queue[i + 1];
        queue[i] = undefined;
        queue[i + 1] = undefined;
        callback(argument);
    }
    queued = 0;
    flushing = false;
}

// At the start of a tick: the pairs a stopped flush left (the chain that ran too long, and any
// queued behind it in that frame) go with it, and the queue starts again; without this, no
// flush would be asked for again and no window promise would settle for the rest of the run.
export function dropStoppedFlush() {
    if (!flushing)
        return;
    queue.fill(undefined, 0, queued);
    queued = 0;
    flushing = false;
}

function enqueue(callback, argument) {
    queue[queued] = callback;
    queue[queued + 1] = argument;
    queued += 2;
    if (queued === 2)
        setTimeout(flush, 1);
}

// ---------------------------------------------------------------------------------------------
// States

function initPromise(promise) {
    promise._state = PENDING;
    promise._result = undefined;
    promise._reactions = [];
    promise._subscribed = false;
}

function createPromise() {
    const promise = Object.create(VelmoPromise.prototype);
    initPromise(promise);
    return promise;
}

function isPromise(value) {
    return value instanceof VelmoPromise && value._reactions !== undefined;
}

function settle(promise, state, result) {
    promise._state = state;
    promise._result = result;
    const reactions = promise._reactions;
    promise._reactions = null;
    for (let i = 0; i < reactions.length; i++)
        enqueue(runReaction, reactions[i]);
}

function fulfill(promise, value) {
    if (promise._state === PENDING)
        settle(promise, FULFILLED, value);
}

function reject(promise, reason) {
    if (promise._state !== PENDING)
        return;
    if (!promise._subscribed)
        trackRejection(promise, reason);
    settle(promise, REJECTED, reason);
}

// Marks the promise as having a subscriber: its rejection is someone else's to report now.
function subscribed(promise) {
    if (!promise._subscribed) {
        promise._subscribed = true;
        if (promise._state === REJECTED)
            untrackRejection(promise);
    }
}

function subscribe(parent, child, onFulfilled, onRejected) {
    subscribed(parent);
    const reaction = { parent, child, onFulfilled, onRejected };
    if (parent._state === PENDING)
        parent._reactions.push(reaction);
    else
        enqueue(runReaction, reaction);
}

// Calls executor (with this = self) with a resolve and a reject function for the promise, of which
// only the first call counts; a throw before either is a rejection.
function settleOnce(promise, executor, self) {
    let called = false;
    try {
        executor.call(self,
            function (value) {
                if (!called) {
                    called = true;
                    resolve(promise, value);
                }
            },
            function (reason) {
                if (!called) {
                    called = true;
                    reject(promise, reason);
                }
            });
    } catch (error) {
        if (!called) {
            called = true;
            reject(promise, error);
        }
    }
}

// The promise resolution procedure of Promises/A+ (2.3).
function resolve(promise, value) {
    if (promise._state !== PENDING)
        return;
    if (value === promise) {
        reject(promise, new TypeError('You cannot resolve a promise with itself'));
        return;
    }
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) {
        fulfill(promise, value);
        return;
    }
    let then;
    try {
        then = value.then;
    } catch (error) {
        reject(promise, error);
        return;
    }
    if (then === promiseThen && isPromise(value)) {
        // One of ours: take its state without a round through then.
        subscribe(value, promise, undefined, undefined);
        return;
    }
    if (typeof then !== 'function') {
        fulfill(promise, value);
        return;
    }
    settleOnce(promise, then, value);
}

function runReaction(reaction) {
    const parent = reaction.parent;
    const child = reaction.child;
    const fulfilled = parent._state === FULFILLED;
    const handler = fulfilled ? reaction.onFulfilled : reaction.onRejected;
    if (handler === undefined) {
        if (fulfilled)
            fulfill(child, parent._result);
        else
            reject(child, parent._result);
        return;
    }
    let result;
    try {
        result = handler(parent._result);
    } catch (error) {
        reject(child, error);
        return;
    }
    if (result === child) {
        reject(child, new TypeError('A promises callback cannot return that same promise.'));
        return;
    }
    resolve(child, result);
}

// ---------------------------------------------------------------------------------------------
// The class

function VelmoPromise(resolver) {
    if (typeof resolver !== 'function')
        throw new TypeError('You must pass a resolver function as the first argument to the promise constructor');
    if (!(this instanceof VelmoPromise))
        throw new TypeError("Failed to construct 'Promise': Please use the 'new' operator, this object constructor cannot be called as a function.");
    initPromise(this);
    settleOnce(this, resolver, undefined);
}

function promiseThen(onFulfilled, onRejected) {
    const child = createPromise();
    subscribe(this, child,
        typeof onFulfilled === 'function' ? onFulfilled : undefined,
        typeof onRejected === 'function' ? onRejected : undefined);
    return child;
}

function promiseCatch(onRejected) {
    return this.then(undefined, onRejected);
}

function promiseFinally(onFinally) {
    if (typeof onFinally !== 'function')
        return this.then(onFinally, onFinally);
    return this.then(
        function (value) {
            return promiseResolve.call(VelmoPromise, onFinally()).then(function () { return value; });
        },
        function (reason) {
            return promiseResolve.call(VelmoPromise, onFinally()).then(function () { throw reason; });
        });
}

function promiseResolve(value) {
    if (isPromise(value) && value.constructor === this)
        return value;
    const promise = createPromise();
    resolve(promise, value);
    return promise;
}

function promiseReject(reason) {
    const promise = createPromise();
    reject(promise, reason);
    return promise;
}

// Subscribes the handlers to an entry of all or race, taken as one of our promises. The promise
// their result settles is read by nobody, so it is marked as subscribed from the start.
function watchEntry(entry, onFulfilled, onRejected) {
    const unread = createPromise();
    subscribed(unread);
    subscribe(promiseResolve.call(VelmoPromise, entry), unread, onFulfilled, onRejected);
}

function promiseAll(entries) {
    const all = createPromise();
    if (!Array.isArray(entries)) {
        reject(all, new Error('Array Methods must be provided an Array'));
        return all;
    }
    const values = new Array(entries.length);
    let remaining = entries.length;
    if (remaining === 0)
        fulfill(all, values);
    for (let i = 0; i < entries.length; i++) {
        watchEntry(entries[i],
            function (value) {
                values[i] = value;
                if (--remaining === 0)
                    fulfill(all, values);
            },
            function (reason) { reject(all, reason); });
    }
    return all;
}

function promiseRace(entries) {
    const race = createPromise();
    if (!Array.isArray(entries)) {
        reject(race, new TypeError('You must pass an array to race.'));
        return race;
    }
    for (let i = 0; i < entries.length; i++) {
        watchEntry(entries[i],
            function (value) { fulfill(race, value); },
            function (reason) { reject(race, reason); });
    }
    return race;
}

function method(value) {
    return { value, writable: true, configurable: true, enumerable: false };
}

Object.defineProperty(VelmoPromise, 'name', { value: 'Promise', configurable: true });
Object.defineProperties(VelmoPromise, {
    all: method(promiseAll),
    race: method(promiseRace),
    resolve: method(promiseResolve),
    reject: method(promiseReject),
});
Object.defineProperties(VelmoPromise.prototype, {
    then: method(promiseThen),
    catch: method(promiseCatch),
    finally: method(promiseFinally),
});

// Our promises are also engine promises as far as instanceof and the type tag can tell.
const EnginePromise = globalThis.Promise;
if (typeof EnginePromise === 'function' && EnginePromise !== VelmoPromise) {
    Object.setPrototypeOf(VelmoPromise.prototype, EnginePromise.resolve());
    // An engine promise reported unhandled (trackEngineRejection) that is given a handler before
    // the next frame is not reported, as ours are not; then is the one door every handler of a
    // script (then, catch, finally, adoption by another promise) goes through.
    const engineThen = EnginePromise.prototype.then;
    Object.defineProperty(EnginePromise.prototype, 'then', method(function then(onFulfilled, onRejected) {
        untrackRejection(this);
        return engineThen.call(this, onFulfilled, onRejected);
    }));
}

export { VelmoPromise as Promise };
