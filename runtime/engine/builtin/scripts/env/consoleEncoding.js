// "encodeArgs": the runtime's script console sends console arguments as JSON, so values JSON
// cannot carry are encoded as small records. The result is {"a": [encoded arguments]} plus, when
// any object was met, "o": [object records]; an object is encoded as a reference {"t": 6, "v":
// index} into "o", the same object always by the same index, so cycles end. At most 100 records
// are kept; references past that are -1.

const MAX_RECORDS = 100;

const TYPED_ARRAY_TAGS = [
    [Int8Array, 31], [Uint8Array, 32], [Uint8ClampedArray, 33], [Int16Array, 34],
    [Uint16Array, 35], [Int32Array, 36], [Uint32Array, 37], [Float32Array, 38], [Float64Array, 39],
];

function typedArrayTag(value) {
    for (let i = 0; i < TYPED_ARRAY_TAGS.length; i++) {
        if (value instanceof TYPED_ARRAY_TAGS[i][0])
            return TYPED_ARRAY_TAGS[i][1];
    }
    return 0;
}

function constructorName(value) {
    try {
        const constructor = value.constructor;
        return typeof constructor === 'function' ? constructor.name : undefined;
    } catch (e) {
        return undefined;
    }
}

function exceptionText(error) {
    let message;
    try {
        message = error !== null && typeof error === 'object' ? error.message : error;
    } catch (e) {
        message = undefined;
    }
    return '[Exception: ' + message + ']';
}

class Encoder {
    constructor() {
        this.records = [];
        this.indexes = new Map();
    }

    value(v) {
        switch (typeof v) {
        case 'undefined': return { t: 0 };
        case 'boolean':
        case 'number':
        case 'string': return v;
        case 'function': return { t: 4, v: v.name };
        case 'bigint': return { t: 7, v: v.toString() };
        case 'symbol': return { t: 8, v: Symbol.keyFor(v) };
        case 'object': return v === null ? null : this.reference(v);
        default: return { t: -1, v: String(v) };
        }
    }

    reference(object) {
        const known = this.indexes.get(object);
        if (known !== undefined)
            return { t: 6, v: known };
        if (this.records.length >= MAX_RECORDS)
            return { t: 6, v: -1 };
        const index = this.records.length;
        this.indexes.set(object, index);
        this.records.push(null);
        this.records[index] = this.describe(object);
        return { t: 6, v: index };
    }

    // Encodes the chosen properties of an object, a throwing read as its exception text.
    properties(object, keys) {
        if (keys.length === 0)
            return undefined;
        const encoded = {};
        for (const key of keys) {
            let value;
            try {
                value = object[key];
            } catch (error) {
                encoded[key] = exceptionText(error);
                continue;
            }
            encoded[key] = this.value(value);
        }
        return encoded;
    }

    describe(object) {
        if (object instanceof String) {
            const writable = Object.getOwnPropertyNames(object).filter(function (key) {
                return Object.getOwnPropertyDescriptor(object, key).writable === true;
            });
            return this.withProperties({ t: 3, v: object.valueOf() }, object, writable);
        }
        const keys = [];
        for (const key in object)
            keys.push(key);
        return this.withProperties(this.kind(object), object, keys);
    }

    withProperties(record, object, keys) {
        const p = this.properties(object, keys);
        if (p !== undefined)
            record.p = p;
        return record;
    }

    kind(object) {
        if (object instanceof Number)
            return { t: 2, v: object.valueOf() };
        if (object instanceof Boolean)
            return { t: 1, v: object.valueOf() };
        if (object instanceof Error)
            return { t: 20, n: constructorName(object), m: object.message, s: object.stack };
        if (object instanceof Date)
            return { t: 4, v: object.getTime() };
        if (object instanceof RegExp)
            return { t: 5, s: object.source, f: object.flags };
        if (Array.isArray(object))
            return { t: 10, l: object.length };
        if (object instanceof ArrayBuffer)
            return { t: 30, l: object.byteLength };
        if (object instanceof DataView)
            return { t: 40 };
        if (ArrayBuffer.isView(object)) {
            const tag = typedArrayTag(object);
            if (tag !== 0)
                return { t: tag, l: object.length };
        }
        if (object instanceof Set)
            return { t: 11, s: object.size };
        if (object instanceof Map)
            return { t: 12, s: object.size };
        if (object instanceof WeakSet)
            return { t: 13 };
        if (object instanceof WeakMap)
            return { t: 14 };
        const record = {};
        const name = constructorName(object);
        if (name !== 'Object' && name !== undefined)
            record.n = name;
        return record;
    }
}

export function encodeArgs(...args) {
    const encoder = new Encoder();
    const result = { a: args.map(function (v) { return encoder.value(v); }) };
    if (encoder.records.length > 0)
        result.o = encoder.records;
    return result;
}
