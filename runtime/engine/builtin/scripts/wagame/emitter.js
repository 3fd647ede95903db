// The emitter every adapter object and the event bus share. A type holds one function or an
// array of them, so the common single-listener case costs no array.

function typeError(text) {
    return new Error(text);
}

export class Emitter {
    constructor() {
        this._events = Object.create(null);
    }

    on(type, listener) {
        if (typeof type === 'function')
            throw typeError('event type undefined');
        if (typeof listener !== 'function')
            throw typeError('on only accepts instances of Function');
        const held = this._events[type];
        if (held === undefined)
            this._events[type] = listener;
        else if (typeof held === 'function')
            this._events[type] = [held, listener];
        else
            held.push(listener);
        return this;
    }

    // A falsy listener clears the type; otherwise the first identical entry goes.
    off(type, listener) {
        if (!listener) {
            delete this._events[type];
            return this;
        }
        if (typeof listener !== 'function')
            throw typeError('off only takes instances of Function');
        const held = this._events[type];
        if (held === listener) {
            delete this._events[type];
        } else if (Array.isArray(held)) {
            const at = held.indexOf(listener);
            if (at >= 0)
                held.splice(at, 1);
            if (held.length === 0)
                delete this._events[type];
        }
        return this;
    }

    // A copy of the type's listeners, so a listener that adds or removes others while the type
    // is emitted changes the next emission only.
    listeners(type) {
        const held = this._events[type];
        if (held === undefined)
            return [];
        return typeof held === 'function' ? [held] : held.slice();
    }

    // Each listener runs with itself as this. Answers whether any listener ran.
    emit(type, first, second) {
        const listeners = this.listeners(type);
        if (listeners.length === 0) {
            if (type === 'error')
                console.error('unhandled error event', type);
            return false;
        }
        for (let i = 0; i < listeners.length; i++)
            listeners[i].call(listeners[i], first, second);
        return true;
    }
}
