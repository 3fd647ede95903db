// request, downloadFile and uploadFile: each a task object over one native transfer (the native
// API's httpRequest, or the file-system object's downloadFile and uploadFile) whose listener
// turns the transfer's events into the task's events and the call's callbacks.

import { native } from '../../env/native.js';
import { parseJsonObject } from '../../env/jsonObject.js';
import { Emitter } from '../emitter.js';
import { succeed, succeedLater, fail, failLater, checkString } from '../callbacks.js';
import { makeReadOnly } from '../readonly.js';

// What a request without its own time-out passes; the runtime's request deadline cuts it short.
const REQUEST_TIMEOUT_MS = 1000000;

// The call's own time-out in milliseconds (o "timeout", a number above 0), else `otherwise`.
// The native side takes 32 bits; the request deadline is far shorter anyway.
function timeoutOf(o, otherwise) {
    const timeout = Number(o.timeout);
    return timeout > 0 && timeout < Infinity ? Math.min(Math.ceil(timeout), 0xffffffff) : otherwise;
}

// The header object as the native side takes it: JSON of text values, the content type under
// its lower-case name (one header, whatever case the game wrote it in).
export function headerText(header) {
    try {
        const copy = {};
        if (header !== null && typeof header === 'object') {
            for (const name of Object.keys(header)) {
                const value = header[name];
                const key = name.toLowerCase() === 'content-type' ? 'content-type' : name;
                copy[key] = value === undefined || value === null ? '[object undefined]' : String(value);
            }
        }
        return JSON.stringify(copy);
    } catch (error) {
        console.error('parse header failed');
        return '';
    }
}

function headerValue(header, lowerName) {
    if (header === null || typeof header !== 'object')
        return undefined;
    for (const name of Object.keys(header)) {
        if (name.toLowerCase() === lowerName)
            return header[name];
    }
    return undefined;
}

function formText(data) {
    return Object.keys(data)
        .map((key) => encodeURIComponent(key) + '=' + encodeURIComponent(data[key]))
        .join('&');
}

function requestBody(data, method, contentType) {
    if (typeof data === 'string' || data instanceof ArrayBuffer)
        return data;
    if (data instanceof DataView)
        return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    if (ArrayBuffer.isView(data))
        return data;
    if (data !== null && typeof data === 'object') {
        if (method === 'POST' && contentType !== 'application/x-www-form-urlencoded')
            return JSON.stringify(data);
        return formText(data);
    }
    return data === undefined || data === null ? '' : String(data);
}

// The transfers' "progress" events, under the names of the done and the expected byte counts.
function progressListener(emitter, doneName, expectedName) {
    return function (done, expected) {
        emitter.emit('progress', {
            [doneName]: done,
            [expectedName]: expected,
            // An unknown length (0) reports no progress rather than NaN or Infinity.
            progress: expected > 0 ? (100 * done) / expected : 0,
        });
    };
}

// Keeps the response's headers (and its status, when the transfer tells it) and emits "header".
function headerListener(emitter, response) {
    return function (headersJson, status) {
        if (status !== undefined)
            response.status = status;
        response.header = parseJsonObject(headersJson);
        emitter.emit('header', { header: response.header, cookies: [] });
    };
}

// The methods every transfer task shares: abort and the header listeners.
function makeTask(emitter, idHolder) {
    return {
        abort() {
            if (idHolder.id > 0)
                native.abortNetworkTask(idHolder.id);
        },
        onHeadersReceived(f) { emitter.on('header', f); },
        offHeadersReceived(f) { emitter.off('header', f); },
    };
}

function addProgressMethods(task, emitter) {
    task.onProgressUpdate = function onProgressUpdate(f) { emitter.on('progress', f); };
    task.offProgressUpdate = function offProgressUpdate(f) { emitter.off('progress', f); };
    return task;
}

export function request(o) {
    if (!o || !o.url)
        return undefined;
    const method = String(o.method || 'GET').toUpperCase();
    const dataType = o.dataType === undefined ? 'json' : o.dataType;
    const binary = o.responseType === 'arraybuffer';
    const contentType = headerValue(o.header, 'content-type');
    let body = requestBody(o.data, method, contentType === undefined ? '' : String(contentType).toLowerCase());
    let url = String(o.url);
    if (method === 'GET') {
        if (typeof body === 'string' && body !== '')
            url += (url.indexOf('?', 1) < 0 ? '?' : '&') + body;
        body = '';
    }
    const emitter = new Emitter();
    const response = { status: 0, header: {}, notJson: false };
    const idHolder = { id: 0 };
    const keepHeader = headerListener(emitter, response);
    const listener = {
        onHeader(headersJson, status) {
            keepHeader(headersJson, status);
            const type = headerValue(response.header, 'content-type');
            if (type !== undefined)
                response.notJson = String(type).indexOf('application/json') < 0;
        },
        onSuccess(loadedUrl, data) {
            if (!binary && dataType === 'json' && data && !response.notJson) {
                try {
                    data = JSON.parse(data);
                } catch (error) {
                    // The text as it came: a body that claims JSON but is not stays readable.
                }
            }
            succeed(o, { data, statusCode: response.status, header: response.header }, 'request');
        },
        onError(message) { failLater(o, { errMsg: message }, 'request'); },
        onTimeout() { failLater(o, {}, 'request'); },
        onAbort() { failLater(o, { errMsg: 'request:fail abort' }, 'request'); },
    };
    idHolder.id = native.httpRequest(url, method, headerText(o.header), body, binary, listener,
        timeoutOf(o, REQUEST_TIMEOUT_MS));
    return makeReadOnly(makeTask(emitter, idHolder));
}

export function downloadFile(o) {
    if (o === null || typeof o !== 'object' || !checkString('downloadFile', o, 'url'))
        return undefined;
    if (!o.url.startsWith('http://') && !o.url.startsWith('https://')) {
        fail(o, { errMsg: 'downloadFile: fail protocol must be http or https' }, 'downloadFile');
        return undefined;
    }
    const emitter = new Emitter();
    const response = { status: 0, header: {} };
    const idHolder = { id: 0 };
    const listener = {
        onHeader: headerListener(emitter, response),
        onProgress: progressListener(emitter, 'totalBytesWritten', 'totalBytesExpectedToWrite'),
        onSuccess(diskPath, path) {
            const result = { cookies: [], header: response.header, statusCode: response.status };
            if (o.filePath)
                result.filePath = path;
            else
                result.tempFilePath = path;
            succeedLater(o, result, 'downloadFile');
        },
        onError(message) { failLater(o, { errMsg: message }, 'downloadFile'); },
        onAbort() { failLater(o, { errMsg: 'downloadFile:fail abort' }, 'downloadFile'); },
    };
    // Without a time-out of its own the runtime's default bounds the download (0).
    idHolder.id = native.fs.downloadFile(o.url, o.filePath ? String(o.filePath) : '', headerText(o.header), listener,
        timeoutOf(o, 0));
    return makeReadOnly(addProgressMethods(makeTask(emitter, idHolder), emitter));
}

export function uploadFile(o) {
    if (!o || !o.url || !o.filePath || !o.name)
        throw new Error('uploadFile param incomplete');
    let form = '';
    try {
        form = JSON.stringify(o.formData);
        if (form === undefined)
            form = '';
    } catch (error) {
        console.error('parse formData failed');
        form = '';
    }
    const emitter = new Emitter();
    const response = { status: 0, header: {} };
    const idHolder = { id: 0 };
    const listener = {
        onHeader: headerListener(emitter, response),
        onProgress: progressListener(emitter, 'totalBytesSent', 'totalBytesExpectedToSend'),
        onSuccess(data) {
            succeedLater(o, { data, header: response.header, cookies: [], statusCode: 200, errMsg: 'uploadFile:ok' },
                'uploadFile');
        },
        onError() { failLater(o, { errMsg: 'upload failed' }, 'uploadFile'); },
        onAbort() { failLater(o, { errMsg: 'uploadFile:fail abort' }, 'uploadFile'); },
    };
    idHolder.id = native.fs.uploadFile(String(o.url), String(o.filePath), String(o.name), headerText(o.header),
        form, listener);
    return makeReadOnly(addProgressMethods(makeTask(emitter, idHolder), emitter));
}
