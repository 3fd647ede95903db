// What a downloaded page (runtime mode 0) gets besides the browser world: the system information
// as an object and loading of zip packages by URL.

import { native } from './native.js';

export function makeGetSystemInfo(nativeGetSystemInfo) {
    return function getSystemInfo() {
        return JSON.parse(nativeGetSystemInfo.call(native));
    };
}

function fail(callback, url, code) {
    console.error('Downloading ' + url + ' FAILED. errorCode: ' + code);
    if (callback && typeof callback.error === 'function')
        callback.error();
}

// callback: {success (), error ()}, either may be missing.
export function nativeLoadArchive(url, callback) {
    let status = 0;
    native.loadResource(url, {
        onHeader(headers, code) { status = code; },
        onSuccess(requestUrl, path) {
            if (status !== 200) {
                fail(callback, requestUrl, status);
                return;
            }
            const opened = native.loadArchive(path);
            const done = callback ? (opened ? callback.success : callback.error) : undefined;
            if (typeof done === 'function')
                done.call(callback);
        },
        onError(json) {
            const result = JSON.parse(json);
            fail(callback, result.url, result.code);
        },
    });
}
