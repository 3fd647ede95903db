// The window's localStorage and sessionStorage: thin objects over the runtime's storage calls. Each
// has getItem, setItem, removeItem and clear, and nothing else: no key(), no length, no items as
// properties and no storage event (the key list is velmo_native.localStorageGetItemKeyList's).
// Arguments go to the runtime as they are; it reads a missing one as the text "undefined".

import { native } from './native.js';

class LocalStorage {
    getItem(key) { return native.localStorageGetItem(key); }
    setItem(key, value) { native.localStorageSetItem(key, value); }
    removeItem(key) { native.localStorageRemoveItem(key); }
    clear() { native.localStorageClear(); }
}

class SessionStorage {
    getItem(key) { return native.sessionStorageGetItem(key); }
    setItem(key, value) { native.sessionStorageSetItem(key, value); }
    removeItem(key) { native.sessionStorageRemoveItem(key); }
    clear() { native.sessionStorageClear(); }
}

export const localStorage = new LocalStorage();
export const sessionStorage = new SessionStorage();
