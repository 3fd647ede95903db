// The video element's script part, on the runtime's HTMLVideoElement class: each element plays
// through its own NativeVideo. load () downloads the element's source through the native API's
// loadResource and hands the downloaded file to the native; play, pause and the listener
// functions are the native's, so "canplay", "ended" and "error" arrive as the native sends them.
//
// An element reaches scripts either from document.createElement, which calls nativeDomInit, or
// from the parsed page; the second kind gets its native on first use.

import { native, window } from '../engine/builtin/scripts/env/native.js';

// Each element's inner record: { video (its NativeVideo), path (the src text), status }.
const records = new WeakMap();

function nativeDomInit() {
    const style = this.style;
    if (style && typeof style === 'object') {
        style.position = 'absolute';
        style.top = '0px';
        style.zIndex = '-88888';
        style.left = '0px';
    }
    records.set(this, { video: new native.NativeVideo(), path: '', status: 0 });
}

function recordOf(element) {
    if (!records.has(element))
        nativeDomInit.call(element);
    return records.get(element);
}

function videoOf(element) {
    return recordOf(element).video;
}

function logFailure(url, code) {
    console.error('Downloading ' + url + ' FAILED. errorCode: ' + code);
}

function load() {
    const record = recordOf(this);
    native.loadResource(record.path, {
        onHeader(headers, status) {
            record.status = status;
        },
        onSuccess(url, localPath) {
            if (record.status !== 200) {
                logFailure(url, record.status);
                return;
            }
            record.video.src = localPath;
            record.video.load();
        },
        onError(result) {
            let failure = {};
            try {
                failure = JSON.parse(result) || {};
            } catch (error) {
                failure = {};
            }
            logFailure(failure.url, failure.code);
        },
    });
}

// A new element through the document, with this one's source and size.
function cloneNode() {
    const document = window.document;
    if (!document || typeof document.createElement !== 'function')
        return null;
    const clone = document.createElement('video');
    clone.src = this.src;
    clone.width = this.width;
    clone.height = this.height;
    return clone;
}

// Properties that read (and write) the native's own.
function nativeProperty(name, writable) {
    const property = {
        get() { return videoOf(this)[name]; },
        enumerable: true,
        configurable: true,
    };
    if (writable)
        property.set = function (value) { videoOf(this)[name] = value; };
    return property;
}

export function installVideo() {
    const Element = native.HTMLVideoElement;
    if (!Element || !Element.prototype)
        return;
    const proto = Element.prototype;
    proto.nativeDomInit = nativeDomInit;
    Object.defineProperties(proto, {
        currentTime: nativeProperty('currentTime', true),
        duration: nativeProperty('duration', false),
        width: nativeProperty('width', true),
        height: nativeProperty('height', true),
        volume: nativeProperty('volume', true),
        videoWidth: { get() { return videoOf(this).width; }, enumerable: true, configurable: true },
        videoHeight: { get() { return videoOf(this).height; }, enumerable: true, configurable: true },
        src: {
            get() { return recordOf(this).path; },
            set(value) { recordOf(this).path = value; },
            enumerable: true,
            configurable: true,
        },
        controls: { value: undefined, enumerable: true, configurable: true, writable: true },
        loop: { value: undefined, enumerable: true, configurable: true, writable: true },
    });
    proto.load = load;
    proto.play = function play() { videoOf(this).play(); };
    proto.pause = function pause() { videoOf(this).pause(); };
    proto.addEventListener = function addEventListener(type, listener) {
        videoOf(this).addEventListener(type, listener);
    };
    proto.removeEventListener = function removeEventListener(type, listener) {
        videoOf(this).removeEventListener(type, listener);
    };
    proto.setAttribute = function setAttribute(name, value) { this[name] = value; };
    proto.removeAttribute = function removeAttribute(name) { this[name] = undefined; };
    proto.canPlayType = function canPlayType() { return false; };
    proto.cloneNode = cloneNode;
}
