// Storage over the runtime's localStorage: every value is kept as its JSON text, so a number,
// an object or a string read back as what was stored. Nothing JSON can hold (undefined, a
// function) is stored as the JSON of the empty string. A value the runtime refuses (the storage
// would pass its limit) fails: setStorage through its fail callback, setStorageSync by throwing.

import { native } from '../../env/native.js';
import { fail, succeedLater, failLater } from '../callbacks.js';

const kPastTheLimit = 'exceed storage max size 10MB';

// False when the runtime refused the value.
function store(key, data) {
    const text = JSON.stringify(data);
    return native.localStorageSetItem(key, text === undefined ? '""' : text) !== false;
}

function hasStringKey(o) {
    return o !== null && typeof o === 'object' && typeof o.key === 'string';
}

export function setStorageSync(key, data) {
    if (!store(key, data))
        throw new Error('setStorageSync:fail ' + kPastTheLimit);
}

export function setStorage(o) {
    if (!hasStringKey(o)) {
        fail(o, { errMsg: 'setStorage:fail' }, 'setStorage');
        return;
    }
    if (store(o.key, o.data))
        succeedLater(o, { errMsg: 'setStorage:ok' }, 'setStorage');
    else
        failLater(o, { errMsg: 'setStorage:fail ' + kPastTheLimit }, 'setStorage');
}

export function removeStorageSync(key) {
    native.localStorageRemoveItem(key);
}

export function removeStorage(o) {
    if (!hasStringKey(o)) {
        fail(o, { errMsg: 'removeStorage:fail' }, 'removeStorage');
        return;
    }
    native.localStorageRemoveItem(o.key);
    succeedLater(o, { errMsg: 'removeStorage:ok' }, 'removeStorage');
}

export function getStorageSync(key) {
    const text = native.localStorageGetItem(key);
    if (text === null || text === undefined)
        return '';
    try {
        return JSON.parse(text);
    } catch (error) {
        console.error(error);
        return undefined;
    }
}

export function getStorage(o) {
    if (!hasStringKey(o)) {
        fail(o, { errMsg: 'getStorage:fail' }, 'getStorage');
        return;
    }
    const text = native.localStorageGetItem(o.key);
    if (text === null || text === undefined) {
        failLater(o, { errMsg: 'getStorage:fail data not found' }, 'getStorage');
        return;
    }
    let data;
    try {
        data = JSON.parse(text);
    } catch (error) {
        failLater(o, { errMsg: 'getStorage:fail ' + error }, 'getStorage');
        return;
    }
    succeedLater(o, { errMsg: 'getStorage:ok', data }, 'getStorage');
}

// The key-list record: {keys, currentSize, limitSize}; undefined when there is no store.
export function getStorageInfoSync() {
    try {
        return JSON.parse(native.localStorageGetItemKeyList());
    } catch (error) {
        return undefined;
    }
}

export function getStorageInfo(o) {
    const text = native.localStorageGetItemKeyList();
    if (!text) {
        failLater(o, { errMsg: 'getStorageInfo:fail data not found' }, 'getStorageInfo');
        return;
    }
    let record;
    try {
        record = JSON.parse(text);
    } catch (error) {
        failLater(o, { errMsg: 'getStorageInfo:fail' + error }, 'getStorageInfo');
        return;
    }
    succeedLater(o, record, 'getStorageInfo');
}

export function clearStorageSync() {
    native.localStorageClear();
}

export function clearStorage(o) {
    native.localStorageClear();
    succeedLater(o, { errMsg: 'clearStorage:ok' }, 'clearStorage');
}
