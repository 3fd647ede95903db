// The window's XMLHttpRequest: a thin layer over the native API's resource requests
// (velmo_native.loadResource, loadResourceSync and readResource). A GET leaves its result in a
// local file, which is read back; other methods receive the body itself.
//
// Asynchronous GETs of a URL already being fetched by a GET for the same form of response (text,
// or an ArrayBuffer) join that request instead of sending another; every joined instance
// receives the shared status, headers and result. Other methods never join and are never
// joined. A GET's result is usually a local file, read back for each instance; a reply the
// cache does not keep (no-store, or too large) comes as the body itself, in the form the request
// asked for, which is why only requests of one form join. abort() stops the native request when nobody else waits for
// it (otherwise the instance only leaves it), reports readyState 4 with an "abort" event, and
// nothing follows. A GET answered with an error status loads the body the server sent.
//
// Event order on success: readystatechange 1 (open), 2 (headers), 3, progress (1 of 1), 4, load.
// There are no loadstart and loadend events.

import { parseJsonObject } from '../engine/builtin/scripts/env/jsonObject.js';
import { native } from '../engine/builtin/scripts/env/native.js';
import { Event, eventTargetMethods, dispatch } from '../engine/builtin/scripts/env/events.js';

const UNSENT = 0;
const OPENED = 1;
const HEADERS_RECEIVED = 2;
const LOADING = 3;
const DONE = 4;

const privates = new WeakMap();
// "GET " + form + URL as given to open -> the request in flight that instances join.
const inFlight = new Map();

function fire(target, type, fields) {
    dispatch(target, new Event(type, fields), false);
}

function setReadyState(xhr, state) {
    xhr.readyState = state;
    fire(xhr, 'readystatechange');
}

function isErrorStatus(status) {
    return status !== 0 && (status < 200 || status > 299);
}

function loadWith(xhr, data) {
    const state = privates.get(xhr);
    if (state.aborted)
        return;
    xhr.response = data;
    xhr.responseText = data;
    setReadyState(xhr, LOADING);
    fire(xhr, 'progress', { lengthComputable: true, loaded: 1, total: 1 });
    setReadyState(xhr, DONE);
    fire(xhr, 'load');
}

function failWith(xhr, info) {
    if (privates.get(xhr).aborted)
        return;
    xhr.status = info.error;
    setReadyState(xhr, DONE);
    fire(xhr, 'error', info);
}

// The result of a request reaches one instance: a path to read back, or the body itself.
function deliver(xhr, result, isBody) {
    const state = privates.get(xhr);
    if (state.aborted)
        return;
    if (xhr.responseType === 'blob') {
        loadWith(xhr, state.url);
        return;
    }
    if (isBody) {
        loadWith(xhr, result);
        return;
    }
    native.readResource(result, {
        onSuccess: (content) => loadWith(xhr, content),
        onError: (e) => failWith(xhr, { colno: 0, error: e, filename: state.url, lineno: 0, message: null }),
    }, xhr.responseType === 'arraybuffer' ? 1 : 0, state.async === true);
}

// The callbacks object of one native request and the instances that wait for it.
class RequestCallbacks {
    constructor(xhr, key) {
        this.key = key;
        this.url = privates.get(xhr).url;
        this.instances = [xhr];
        this.status = 0;
        this.headers = {};
        this.headersText = '';
        this.id = -1;
    }

    settle() {
        if (this.key !== undefined && inFlight.get(this.key) === this)
            inFlight.delete(this.key);
        const waiting = this.instances;
        this.instances = [];
        return waiting;
    }

    onHeader(text, status) {
        this.status = status;
        this.headersText = text;
        this.headers = parseJsonObject(text);
        if (status >= 400)
            console.error('Downloading ' + this.url + ' FAILED. errorCode: ' + status);
        for (const xhr of this.instances)
            this.receiveHeaders(xhr);
    }

    receiveHeaders(xhr) {
        const state = privates.get(xhr);
        if (state.aborted || xhr.readyState >= HEADERS_RECEIVED)
            return;
        xhr.status = this.status;
        state.responseHeaders = this.headers;
        setReadyState(xhr, HEADERS_RECEIVED);
    }

    // given: true when the native side handed the body itself rather than a file's URL.
    onSuccess(url, second, given) {
        for (const xhr of this.settle()) {
            const state = privates.get(xhr);
            // Only a GET's body is kept in a file (the cache's), unless the cache does not keep
            // it; every other answer, a HEAD's empty one included, arrives as the body itself.
            const isBody = given === true || state.method !== 'get' || isErrorStatus(this.status);
            deliver(xhr, isBody ? second : url, isBody);
        }
    }

    onError(text) {
        const result = parseJsonObject(text);
        console.error('Downloading ' + result.url + ' FAILED. errorCode: ' + result.code);
        for (const xhr of this.settle())
            failWith(xhr, { colno: 0, error: result.code, filename: result.url, lineno: 0, message: null });
    }

    onTimeout() {
        for (const xhr of this.settle()) {
            if (privates.get(xhr).aborted)
                continue;
            setReadyState(xhr, DONE);
            fire(xhr, 'timeout');
        }
    }
}

function bodyOf(state, body) {
    if (!body || (state.method !== 'post' && state.method !== 'put'))
        return '';
    if (body instanceof ArrayBuffer || ArrayBuffer.isView(body))
        return body;
    return body.toString();
}

// The key under which `headers` holds the header `name`, whatever the case of either (header
// names have none); undefined when it holds none.
function headerNamed(headers, name) {
    name = String(name);
    if (Object.prototype.hasOwnProperty.call(headers, name))
        return name;
    const lower = name.toLowerCase();
    return Object.keys(headers).find((key) => key.toLowerCase() === lower);
}

export class XMLHttpRequest {
    constructor() {
        this.response = null;
        this.responseText = '';
        this.status = 0;
        this.readyState = UNSENT;
        this.timeout = 0;
        this.responseType = '';
        this.withCredentials = undefined;
        this.upload = {};
        privates.set(this, { responseHeaders: {}, requestHeaders: undefined, url: '', method: '', async: undefined });
    }

    setRequestHeader(name, value) {
        const state = privates.get(this);
        const headers = state.requestHeaders || (state.requestHeaders = {});
        const known = headerNamed(headers, name);
        if (known !== undefined)
            headers[known] = headers[known] + ', ' + value;
        else
            headers[name] = String(value);
    }

    open(method, url, async) {
        const state = privates.get(this);
        state.url = url;
        state.method = String(method).toLowerCase();
        if (async)
            state.async = true;
        state.aborted = false;
        state.callbacks = undefined;
        this.status = 0;
        setReadyState(this, OPENED);
    }

    send(body) {
        const state = privates.get(this);
        const data = bodyOf(state, body);
        const headersText = state.requestHeaders ? JSON.stringify(state.requestHeaders) : '';
        state.responseHeaders = {};
        const binary = this.responseType === 'arraybuffer';
        const key = state.method === 'get' ? 'GET ' + (binary ? 'arraybuffer ' : 'text ') + state.url : undefined;
        if (state.async && key !== undefined && inFlight.has(key)) {
            const shared = inFlight.get(key);
            shared.instances.push(this);
            state.callbacks = shared;
            if (shared.headersText !== '')
                shared.receiveHeaders(this);
            return;
        }
        const callbacks = new RequestCallbacks(this, key);
        state.callbacks = callbacks;
        if (state.async) {
            if (key !== undefined)
                inFlight.set(key, callbacks);
            callbacks.id = native.loadResource(state.url, state.method, headersText, data, binary, callbacks, this.timeout >>> 0);
        } else {
            native.loadResourceSync(state.url, state.method, headersText, data, binary, callbacks, this.timeout >>> 0);
        }
    }

    abort() {
        const state = privates.get(this);
        const callbacks = state.callbacks;
        if (!callbacks || state.aborted || this.readyState === DONE)
            return;
        state.aborted = true;
        callbacks.instances = callbacks.instances.filter((xhr) => xhr !== this);
        if (callbacks.instances.length === 0) {
            callbacks.settle();
            if (callbacks.id >= 0)
                native.abortNetworkTask(callbacks.id);
        }
        this.readyState = DONE;
        fire(this, 'readystatechange');
        fire(this, 'abort');
    }

    getResponseHeader(name) {
        const headers = privates.get(this).responseHeaders;
        const known = headerNamed(headers, name);
        return known === undefined ? undefined : headers[known];
    }

    getAllResponseHeaders() {
        const headers = privates.get(this).responseHeaders;
        return Object.keys(headers).map((name) => name + ':' + headers[name] + '\r\n').join('');
    }
}

for (const target of [XMLHttpRequest, XMLHttpRequest.prototype]) {
    target.UNSENT = UNSENT;
    target.OPENED = OPENED;
    target.HEADERS_RECEIVED = HEADERS_RECEIVED;
    target.LOADING = LOADING;
    target.DONE = DONE;
}
XMLHttpRequest.prototype.addEventListener = eventTargetMethods.addEventListener;
XMLHttpRequest.prototype.removeEventListener = eventTargetMethods.removeEventListener;
XMLHttpRequest.prototype.dispatchEvent = eventTargetMethods.dispatchEvent;
