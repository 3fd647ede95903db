// The window's indexedDB: a small subset of the IndexedDB standard's objects (factory, requests,
// databases, transactions, object stores, indexes and cursors) over the runtime's indexedDB class
// (velmo_native.indexedDB). Only the factory is visible by name; the classes stay inside this module.
//
// What it is, and is not:
// - Results come from the runtime as JSON texts, a turn later, in the order of the calls; requests
//   tell them through their onsuccess and onerror properties (event listeners hear nothing). Every
//   runtime failure is a DOMException with code 0 and an empty message and name.
// - Records are stored as they were given: in-line, the value's own fields of storable kinds
//   (numbers, booleans, strings), keyed by the field named by the store's key path; out-of-line,
//   under the key given beside the value, the whole value as JSON. Reads give back what was stored.
// - Transactions group nothing and roll nothing back: every call takes effect at once. They only
//   tell when their requests are done: "complete" on the first later turn with none of their
//   requests pending (each reported result is on disk by then), or "error" and then "abort" when
//   one of them failed.
// - There are no key ranges, no cursor directions but "next", no autoIncrement keys and no
//   blocked events.

import { native } from '../engine/builtin/scripts/env/native.js';
import { eventTargetMethods } from '../engine/builtin/scripts/env/events.js';
import { setTimeout } from '../engine/builtin/scripts/env/timers.js';

// The runtime's column for the value of an out-of-line record (its JSON text).
const VALUE_COLUMN = 'velmo:value';

// What each object keeps out of the game's sight: its runtime object, its transaction's request
// count, a cursor's rows and position.
const inner = new WeakMap();

// ---- Small classes ---------------------------------------------------------------------------

class DOMStringList {
    constructor(list) {
        this.list = list;
    }
    get length() { return this.list.length; }
    item(i) { return i >= 0 && i < this.list.length ? this.list[i] : ''; }
    contains(s) { return this.list.some((entry) => entry == s); }  // eslint-disable-line eqeqeq
    push(s) { this.list.push(s); }
}

class DOMException {
    constructor(code, message, name) {
        this.code = code > 0 ? code : 0;
        this.message = message || '';
        this.name = name || '';
    }
}

// A stored row as the game gave its record: an out-of-line record's value, or the row's fields.
function recordOf(row) {
    if (row === null || typeof row !== 'object')
        return undefined;
    if (Object.prototype.hasOwnProperty.call(row, VALUE_COLUMN))
        return JSON.parse(row[VALUE_COLUMN]);
    return row;
}

function parseRows(text) {
    return text ? JSON.parse(text) : [];
}

function callHandler(target, name, event) {
    const handler = target[name];
    if (typeof handler === 'function')
        handler.call(target, event);
}

// ---- Requests ----------------------------------------------------------------------------------

function IDBRequest(source) {
    this.onerror = null;
    this.onsuccess = null;
    this.error = null;
    this.result = null;
    this.source = source || null;
    this.readyState = 'pending';
    this.transaction = null;
}
IDBRequest.prototype = Object.create(eventTargetMethods);
IDBRequest.prototype.constructor = IDBRequest;

function IDBOpenDBRequest(source) {
    IDBRequest.call(this, source);
    this.onblocked = null;
    this.onupgradeneeded = null;
}
IDBOpenDBRequest.prototype = new IDBRequest();
IDBOpenDBRequest.prototype.constructor = IDBOpenDBRequest;

// The callbacks object of one runtime call: the result (made by toResult from what the runtime
// answers) or the error reaches the request, then its handler; the request's transaction counts
// it as done once the handler returned. Its handlers live on the prototype: a burst of requests
// makes one small object each, not a set of closures.
class RequestCallbacks {
    constructor(request, transaction, toResult) {
        this.request = request;
        this.transaction = transaction;
        this.toResult = toResult;
        requestStarted(transaction);
    }

    onSuccess(answer) {
        let result;
        try {
            result = this.toResult(answer);
        } catch (e) {
            this.settle(undefined, new DOMException(0));
            return;
        }
        this.settle(result, null);
    }

    onError(code) {
        this.settle(undefined, new DOMException(code));
    }

    settle(result, error) {
        const request = this.request;
        request.readyState = 'done';
        try {
            if (error) {
                request.error = error;
                callHandler(request, 'onerror', { target: request });
            } else {
                request.result = result;
                callHandler(request, 'onsuccess', { target: request });
            }
        } finally {
            requestFinished(this.transaction, error);
        }
    }
}

// ---- Transactions ------------------------------------------------------------------------------

function requestStarted(transaction) {
    if (transaction)
        inner.get(transaction).pending++;
}

function requestFinished(transaction, error) {
    if (!transaction)
        return;
    const state = inner.get(transaction);
    state.pending--;
    if (error && !state.error)
        state.error = error;
    scheduleCheck(transaction);
}

function scheduleCheck(transaction) {
    const state = inner.get(transaction);
    if (state.checkPending || state.finished)
        return;
    state.checkPending = true;
    setTimeout(function () {
        state.checkPending = false;
        if (state.finished || state.pending > 0)
            return;
        state.finished = true;
        const event = { target: transaction };
        if (state.error) {
            transaction.error = state.error;
            callHandler(transaction, 'onerror', event);
            callHandler(transaction, 'onabort', event);
        } else {
            callHandler(transaction, 'oncomplete', event);
        }
    }, 0);
}

class IDBTransaction {
    constructor(db, storeNames, mode) {
        this.db = db;
        let names = [];
        if (typeof storeNames === 'string' || storeNames instanceof String)
            names = [storeNames];
        else if (Array.isArray(storeNames))
            names = storeNames.slice();
        this.objectStoreNames = new DOMStringList(names);
        this.mode = mode;
        this.error = null;
        this.oncomplete = null;
        this.onerror = null;
        this.onabort = null;
        inner.set(this, { stores: new Map(), pending: 0, error: null, checkPending: false, finished: false });
        scheduleCheck(this);
    }

    objectStore(name) {
        if (!name || !this.objectStoreNames.contains(name))
            return null;
        const stores = inner.get(this).stores;
        let store = stores.get(name);
        if (store === undefined) {
            const nativeDb = inner.get(this.db).native;
            if (!nativeDb.trans_objectStore(name, this.mode))
                return null;
            store = new IDBObjectStore(name, undefined, false, this, nativeDb);
            stores.set(name, store);
        }
        return store;
    }

    // Nothing can be undone: every call has taken effect.
    abort() {}
}

// ---- Databases and the factory -----------------------------------------------------------------

class IDBDatabase {
    constructor(name, version, nativeDb) {
        this.name = name;
        this.version = version;
        this.objectStoreNames = new DOMStringList([]);
        this.onversionchange = null;
        inner.set(this, { native: nativeDb, transaction: null });
    }

    createObjectStore(name, options) {
        const state = inner.get(this);
        state.native.db_createObjectStore(name, options);
        const keyPath = options ? options.keyPath : '';
        const store = new IDBObjectStore(name, typeof keyPath === 'string' ? keyPath : '',
            options ? options.autoIncrement : false, state.transaction, state.native);
        this.objectStoreNames.push(name);
        return store;
    }

    deleteObjectStore(name) {
        inner.get(this).native.db_deleteObjectStore(name);
        const list = this.objectStoreNames.list;
        const at = list.indexOf(name);
        if (at >= 0)
            list.splice(at, 1);
    }

    transaction(storeNames, mode) {
        const transaction = new IDBTransaction(this, storeNames, mode);
        inner.get(this).transaction = transaction;
        return transaction;
    }

    close() {
        inner.get(this).native.db_close();
    }
}

class IDBFactory {
    constructor(nativeFactory) {
        inner.set(this, { native: nativeFactory });
    }

    open(name, version) {
        const request = new IDBOpenDBRequest(null);
        let upgraded = false;
        function database(nativeDb) {
            if (request.result === null) {
                request.readyState = 'done';
                // An open without a version that upgrades makes the database's first version.
                request.result = new IDBDatabase(name, version === undefined && upgraded ? 1 : version, nativeDb);
            }
            return request.result;
        }
        inner.get(this).native.open(name, version, {
            onUpgradeNeeded(nativeDb) {
                upgraded = true;
                const db = database(nativeDb);
                const transaction = new IDBTransaction(db, '', 'versionchange');
                request.transaction = transaction;
                inner.get(db).transaction = transaction;
                callHandler(request, 'onupgradeneeded', { target: request });
                callHandler(db, 'onversionchange', { target: db });
            },
            onSuccess(nativeDb) {
                const db = database(nativeDb);
                inner.get(db).transaction = null;
                request.transaction = null;
                callHandler(request, 'onsuccess', { target: request });
            },
            onError(code) {
                request.readyState = 'done';
                request.error = new DOMException(code);
                request.transaction = null;
                callHandler(request, 'onerror', { target: request });
            },
        });
        return request;
    }

    deleteDatabase(name) {
        inner.get(this).native.deleteDatabase(name);
    }

    cmp(a, b) {
        return inner.get(this).native.cmp(a, b);
    }
}

// ---- Object stores and indexes -----------------------------------------------------------------

// One request of a store (or an index) with the store's transaction counting it.
function storeRequest(store, source, toResult) {
    const request = new IDBRequest(source);
    return { request, callbacks: new RequestCallbacks(request, store.transaction, toResult) };
}

function nativeOf(store) {
    return inner.get(store).native;
}

function openCursorRequest(store, source, keyPath, primaryKeyPath, withValue, keyColumn) {
    const { request, callbacks } = storeRequest(store, source, (text) =>
        new (withValue ? IDBCursorWithValue : IDBCursor)(source, keyPath, primaryKeyPath, request, text));
    if (withValue)
        nativeOf(store).store_openCursor(store.name, callbacks);
    else
        nativeOf(store).store_openKeyCursor(store.name, callbacks, keyColumn);
    return request;
}

class IDBObjectStore {
    constructor(name, keyPath, autoIncrement, transaction, nativeDb) {
        this.name = name;
        this.keyPath = keyPath ? keyPath : nativeDb.store_getKeyPath(name);
        this.autoIncrement = autoIncrement;
        this.indexNames = [];
        this.transaction = transaction || null;
        inner.set(this, { native: nativeDb, indexes: [] });
    }

    // With a key, an out-of-line record; without, the value's field named by the key path is the
    // key (a value without one fails).
    add(value, key) {
        const outOfLine = key !== undefined;
        const recordKey = outOfLine ? key : (value !== null && value !== undefined ? value[this.keyPath] : undefined);
        const { request, callbacks } = storeRequest(this, this, () => recordKey);
        if (outOfLine)
            nativeOf(this).store_add(this.name, callbacks, value, key);
        else
            nativeOf(this).store_add(this.name, callbacks, value);
        return request;
    }

    put(value, key) {
        const { request, callbacks } = storeRequest(this, this, (answer) => answer);
        if (key !== undefined)
            nativeOf(this).store_put(this.name, callbacks, this.keyPath, value, key);
        else
            nativeOf(this).store_put(this.name, callbacks, this.keyPath, value);
        return request;
    }

    // The record stored under the key; undefined when there is none.
    get(key) {
        const { request, callbacks } = storeRequest(this, this, (text) => (text ? recordOf(JSON.parse(text)) : undefined));
        nativeOf(this).store_get(this.name, callbacks, this.keyPath, key);
        return request;
    }

    getKey(key) {
        const keyPath = this.keyPath;
        const { request, callbacks } = storeRequest(this, this, (text) => (text ? JSON.parse(text)[keyPath] : undefined));
        nativeOf(this).store_get(this.name, callbacks, keyPath, key);
        return request;
    }

    getAll() {
        const { request, callbacks } = storeRequest(this, this, (text) => parseRows(text).map(recordOf));
        nativeOf(this).store_openCursor(this.name, callbacks);
        return request;
    }

    getAllKeys() {
        const keyPath = this.keyPath;
        const { request, callbacks } = storeRequest(this, this, (text) => parseRows(text).map((row) => row[keyPath]));
        nativeOf(this).store_openKeyCursor(this.name, callbacks, keyPath);
        return request;
    }

    delete(key) {
        const { request, callbacks } = storeRequest(this, this, (answer) => answer);
        nativeOf(this).store_delete(this.name, callbacks, key);
        return request;
    }

    clear() {
        const { request, callbacks } = storeRequest(this, this, () => null);
        nativeOf(this).store_clear(this.name, callbacks);
        return request;
    }

    // Every record without a key.
    count(key) {
        const { request, callbacks } = storeRequest(this, this, (answer) => answer);
        nativeOf(this).store_count(this.name, callbacks, key);
        return request;
    }

    createIndex(name, keyPath, options) {
        const index = new IDBIndex(this, name, keyPath || this.keyPath, options);
        nativeOf(this).store_createIndex(this.name, name, index.keyPath, index.unique);
        this.indexNames.push(name);
        inner.get(this).indexes.push({ [name]: index });
        return index;
    }

    deleteIndex(name) {
        const indexes = inner.get(this).indexes;
        let removed = false;
        for (let i = this.indexNames.length - 1; i >= 0; i--) {
            if (this.indexNames[i] === name) {
                this.indexNames.splice(i, 1);
                indexes.splice(i, 1);
                removed = true;
            }
        }
        if (removed)
            nativeOf(this).store_deleteIndex(this.name, name);
    }

    index(name) {
        const at = this.indexNames.indexOf(name);
        return at >= 0 ? inner.get(this).indexes[at][name] : undefined;
    }

    openKeyCursor() {
        return openCursorRequest(this, this, this.keyPath, this.keyPath, false, this.keyPath);
    }

    openCursor() {
        return openCursorRequest(this, this, this.keyPath, this.keyPath, true);
    }
}

// An index reads its store's rows by its own column.
class IDBIndex {
    constructor(store, name, keyPath, options) {
        this.name = name;
        this.keyPath = keyPath;
        this.unique = options ? options.unique : false;
        this.objectStore = store.name;
        this.multiEntry = false;
        inner.set(this, { store });
    }

    count(key) {
        const store = inner.get(this).store;
        const { request, callbacks } = storeRequest(store, this, (answer) => answer);
        nativeOf(store).store_count(store.name, callbacks, key, this.keyPath);
        return request;
    }

    // The first record whose indexed field equals the key.
    get(key) {
        const store = inner.get(this).store;
        const { request, callbacks } = storeRequest(store, this, (text) => (text ? recordOf(JSON.parse(text)) : undefined));
        nativeOf(store).store_get(store.name, callbacks, this.keyPath, key);
        return request;
    }

    // The primary key of that record.
    getKey(key) {
        const store = inner.get(this).store;
        const { request, callbacks } = storeRequest(store, this, (text) => (text ? JSON.parse(text)[store.keyPath] : undefined));
        nativeOf(store).store_get(store.name, callbacks, this.keyPath, key);
        return request;
    }

    getAll() {
        const store = inner.get(this).store;
        const { request, callbacks } = storeRequest(store, this, (text) => parseRows(text).map(recordOf));
        nativeOf(store).store_openCursor(store.name, callbacks);
        return request;
    }

    getAllKeys() {
        const store = inner.get(this).store;
        const { request, callbacks } = storeRequest(store, this, (text) => parseRows(text).map((row) => row[store.keyPath]));
        nativeOf(store).store_openKeyCursor(store.name, callbacks, store.keyPath);
        return request;
    }

    openKeyCursor() {
        const store = inner.get(this).store;
        return openCursorRequest(store, this, this.keyPath, store.keyPath, false, this.keyPath);
    }

    openCursor() {
        const store = inner.get(this).store;
        return openCursorRequest(store, this, this.keyPath, store.keyPath, true);
    }
}

// ---- Cursors -----------------------------------------------------------------------------------

// The cursor's source's store.
function storeOfSource(source) {
    return source instanceof IDBIndex ? inner.get(source).store : source;
}

function currentRow(cursor) {
    const state = inner.get(cursor);
    return state.position >= 0 && state.position < state.rows.length ? state.rows[state.position] : undefined;
}

class IDBCursor {
    constructor(source, keyPath, primaryKeyPath, request, rowsText) {
        this.source = source;
        this.direction = 'next';
        const rows = parseRows(rowsText);
        inner.set(this, { keyPath, primaryKeyPath, request, rows, position: rows.length > 0 ? 0 : -1 });
    }

    get key() {
        const row = currentRow(this);
        return row === undefined ? undefined : row[inner.get(this).keyPath];
    }

    get primaryKey() {
        const row = currentRow(this);
        return row === undefined ? undefined : row[inner.get(this).primaryKeyPath];
    }

    advance(n) {
        moveCursor(this, n);
    }

    continue() {
        moveCursor(this, 1);
    }

    continuePrimaryKey() {}
    update() {}

    // Deletes the current record from its store; the cursor keeps its place.
    delete() {
        const store = storeOfSource(this.source);
        return store.delete(this.primaryKey);
    }
}

// Moves on, then tells the request on a later turn: this cursor while it stands on a row, null
// past the end. The request's transaction waits for it.
function moveCursor(cursor, steps) {
    const state = inner.get(cursor);
    const transaction = storeOfSource(cursor.source).transaction;
    state.position = (state.position < 0 ? state.rows.length : state.position) + steps;
    requestStarted(transaction);
    setTimeout(function () {
        const request = state.request;
        try {
            request.result = state.position < state.rows.length ? cursor : null;
            callHandler(request, 'onsuccess', { target: request });
        } finally {
            requestFinished(transaction, null);
        }
    }, 0);
}

class IDBCursorWithValue extends IDBCursor {
    get value() {
        const row = currentRow(this);
        return row === undefined ? undefined : recordOf(row);
    }
}

export function makeIndexedDB() {
    return native.indexedDB ? new IDBFactory(native.indexedDB) : undefined;
}
