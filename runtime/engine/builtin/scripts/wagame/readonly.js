// Read-only functions: once the game runs, the adapter's functions cannot be replaced by it; an
// assignment is logged and changes nothing.

export function makeReadOnly(object, names) {
    const keys = names || Object.keys(object);
    for (let i = 0; i < keys.length; i++) {
        const name = keys[i];
        const value = object[name];
        if (typeof value !== 'function')
            continue;
        Object.defineProperty(object, name, {
            get: function () { return value; },
            set: function () { console.error('try to set readonly', name); },
            enumerable: true,
            configurable: false,
        });
    }
    return object;
}
