// The HTML-style Audio class over the runtime's NativeAudio. A source URL is downloaded through
// the native API's loadResource, and the downloaded file is loaded into the element's own
// NativeAudio; the native's callbacks become DOM events, each dispatched on a later turn of the
// timer list. cloneNode shares the download (and with it the decoded file).
//
// What the class offers and nothing more: src, duration, currentTime, volume, play, pause, load
// (which does nothing), cloneNode, and the event-target functions with "on" + type handlers.

import { native } from '../engine/builtin/scripts/env/native.js';
import { dispatchLater, eventTargetMethods } from '../engine/builtin/scripts/env/events.js';

const LOAD_NONE = 0;
const LOAD_STARTED = 1;
const LOAD_DONE = 2;

// The native's callbacks and the event type each dispatches.
const EVENT_TYPES = {
    onCanplay: 'canplaythrough',
    onPlay: 'play',
    onPause: 'pause',
    onStop: 'stop',
    onEnd: 'ended',
    onTimeUpdate: 'timeupdate',
    onError: 'error',
    onWaiting: 'waiting',
    onSeeking: 'seeking',
    onSeeked: 'seeked',
};

// Each element's inner record: { src, localPath, loadState, status, audio (its NativeAudio) }.
const records = new WeakMap();

function recordOf(element) {
    return records.get(element);
}

function failLoad(record, url, code) {
    record.loadState = LOAD_NONE;
    console.error('Downloading ' + url + ' FAILED. errorCode: ' + code);
    record.audio.onLoadError();
}

function download(record, url) {
    record.loadState = LOAD_STARTED;
    native.loadResource(url, {
        onHeader: function (headers, status) {
            record.status = status;
        },
        onSuccess: function (loadedUrl, path) {
            if (record.status !== 200) {
                failLoad(record, loadedUrl, record.status);
                return;
            }
            record.loadState = LOAD_DONE;
            record.localPath = path;
            record.audio.load(path);
        },
        onError: function (json) {
            let failure = {};
            try {
                failure = JSON.parse(json) || {};
            } catch (error) {
                failure = {};
            }
            failLoad(record, failure.url, failure.code);
        },
    });
}

export class Audio {
    constructor(src) {
        const record = { src: '', localPath: '', loadState: LOAD_NONE, status: 0, audio: new native.NativeAudio() };
        records.set(this, record);
        const element = this;
        const callbacks = {};
        for (const name of Object.keys(EVENT_TYPES)) {
            const type = EVENT_TYPES[name];
            callbacks[name] = function () { dispatchLater(element, type); };
        }
        record.audio.setCallbackObject(callbacks);
        if (src)
            this.src = src;
    }

    get src() {
        return recordOf(this).src;
    }
    // Only the first truthy source counts.
    set src(url) {
        const record = recordOf(this);
        if (!url || record.src)
            return;
        record.src = url;
        record.localPath = url;
        if (record.loadState === LOAD_NONE)
            download(record, url);
    }

    get duration() {
        return recordOf(this).audio.duration;
    }
    get currentTime() {
        return recordOf(this).audio.currentTime;
    }
    set currentTime(seconds) {
        recordOf(this).audio.currentTime = seconds;
    }
    get volume() {
        return recordOf(this).audio.volume;
    }
    set volume(value) {
        recordOf(this).audio.volume = value;
    }

    play() {
        recordOf(this).audio.play();
    }
    pause() {
        recordOf(this).audio.pause();
    }
    load() {}

    // A new element of the same source: no second download once this one's has finished, and
    // the clone's native loads this element's file at once.
    cloneNode() {
        const record = recordOf(this);
        const clone = new Audio();
        const cloned = recordOf(clone);
        if (record.loadState === LOAD_DONE)
            cloned.loadState = LOAD_DONE;
        clone.src = record.src;
        cloned.audio.load(record.localPath);
        return clone;
    }
}

Audio.prototype.addEventListener = eventTargetMethods.addEventListener;
Audio.prototype.removeEventListener = eventTargetMethods.removeEventListener;
Audio.prototype.dispatchEvent = eventTargetMethods.dispatchEvent;
