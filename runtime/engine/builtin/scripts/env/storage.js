// The window's localStorage and sessionStorage: thin objects over the runtime's storage calls. Each
// has getItem, setItem, removeItem and clear, and nothing else: no key(), no length, no items as
// properties and no storage event (the key list is velmo_native.localStorageGetItemKeyList's).
// Arguments go to the runtime as they are; it reads a missing one as the text "undefined". A
// setItem the runtime refuses (the items would pass the storage's limit, which both storages
// share) throws what a browser's quota throws: an error named "QuotaExceededError" with code 22.

import { native } from './native.js';

function quotaExceeded(key) {
    const error = new Error(`Setting the value of '${key}' exceeded the quota.`);
    error.name = 'QuotaExceededError';
    error.code = 22;
    return error;
}

class LocalStorage {
    getItem(key) { return native.localStorageGetItem(key); }
    setItem(key, value) {
        if (native.localStorageSetItem(key, value) === false)
            throw quotaExceeded(key);
    }
    removeItem(key) { native.localStorageRemoveItem(key); }
    clear() { native.localStorageClear(); }
}

class SessionStorage {
    getItem(key) { return native.sessionStorageGetItem(key); }
    setItem(key, value) {
        if (native.sessionStorageSetItem(key, value) === false)
            throw quotaExceeded(key);
    }
    removeItem(key) { native.sessionStorageRemoveItem(key); }
    clear() { native.sessionStorageClear(); }
}

export const localStorage = new LocalStorage();
export const sessionStorage = new SessionStorage();
