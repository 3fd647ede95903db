// The callback conventions of the wx API: an options object o may carry "success", "fail" and
// "complete", and each result carries an "errMsg" built from the API name.

import { setTimeout } from '../env/timers.js';

function isObject(value) {
    return typeof value === 'object' && value !== null;
}

function result(value, name, suffix) {
    if (typeof value === 'string')
        return { errMsg: value + suffix };
    const record = isObject(value) ? value : {};
    if (record.errMsg === undefined)
        record.errMsg = name ? name + suffix : suffix.slice(1);
    return record;
}

function call(o, key, value) {
    if (isObject(o) && typeof o[key] === 'function')
        o[key](value);
}

export function succeed(o, value, name) {
    const record = result(value, name, ':ok');
    call(o, 'success', record);
    call(o, 'complete', record);
    return record;
}

export function fail(o, value, name) {
    const record = result(value, name, ':fail');
    call(o, 'fail', record);
    call(o, 'complete', record);
    return record;
}

function hasAny(o, first, second) {
    return isObject(o) && (typeof o[first] === 'function' || typeof o[second] === 'function');
}

// The deferred forms run on a later timer turn, and only when someone listens.
export function succeedLater(o, value, name) {
    if (hasAny(o, 'success', 'complete'))
        setTimeout(function () { succeed(o, value, name); }, 0);
}

export function failLater(o, value, name) {
    if (hasAny(o, 'fail', 'complete'))
        setTimeout(function () { fail(o, value, name); }, 0);
}

// The type a check's text names: "Null", "Undefined", "Number", ...
export function typeName(value) {
    if (value === null)
        return 'Null';
    const type = typeof value;
    return type.charAt(0).toUpperCase() + type.slice(1);
}

// Answers whether o[key] is a string; fails o under the API name when it is not.
export function checkString(api, o, key) {
    const value = isObject(o) ? o[key] : undefined;
    if (typeof value === 'string')
        return true;
    fail(o, 'parameter.' + key + ' should be String instead of ' + typeName(value), api);
    return false;
}

// Answers whether o[key] is an object (null is not); fails o under the API name when it is not.
export function checkObject(api, o, key) {
    const value = isObject(o) ? o[key] : undefined;
    if (isObject(value))
        return true;
    fail(o, 'parameter.' + key + ' should be Object instead of ' + typeName(value), api);
    return false;
}
