// createInnerAudioContext: an audio context over one native NativeAudio. Setting "src" resolves
// the source to a local file through the file-system object (downloading it when remote) and
// loads that file; a newer src makes any load still in flight count for nothing. The native's
// callbacks come back as events on a later turn.

import { native } from '../../env/native.js';
import { Emitter } from '../emitter.js';
import { makeReadOnly } from '../readonly.js';
import { later } from './shared.js';

// The native's callback names and the event each becomes.
const NATIVE_EVENTS = {
    onCanplay: 'canplay',
    onPlay: 'play',
    onPause: 'pause',
    onStop: 'stop',
    onEnd: 'end',
    onTimeUpdate: 'timeupdate',
    onWaiting: 'waiting',
    onSeeking: 'seeking',
    onSeeked: 'seeked',
};

// The listening methods and their events; onTimeUpdate also switches the native time callback.
const LISTENERS = {
    Canplay: 'canplay',
    Play: 'play',
    Pause: 'pause',
    Stop: 'stop',
    Ended: 'end',
    TimeUpdate: 'timeupdate',
    Error: 'error_',
    Waiting: 'waiting',
    Seeking: 'seeking',
    Seeked: 'seeked',
};

// Each context's record: { audio, emitter, src, generation, destroyed }.
const records = new WeakMap();

function load(record, src) {
    const generation = ++record.generation;
    const current = () => generation === record.generation && !record.destroyed;
    native.fs.loadFileWithSrc(src, {
        onSuccess(path) {
            if (current())
                record.audio.load(path);
        },
        onError() {
            later(() => {
                if (current())
                    record.audio.onLoadError();
            });
        },
    }, true);
}

class InnerAudioContext {
    constructor() {
        const record = { audio: new native.NativeAudio(), emitter: new Emitter(), src: '', generation: 0, destroyed: false };
        records.set(this, record);
        const callbacks = {};
        for (const name of Object.keys(NATIVE_EVENTS)) {
            const type = NATIVE_EVENTS[name];
            callbacks[name] = () => later(() => record.emitter.emit(type));
        }
        callbacks.onError = () => later(() => record.emitter.emit('error_', { errMsg: '未知错误', errCode: -1 }));
        record.audio.setCallbackObject(callbacks);
    }

    get src() { return records.get(this).src; }
    set src(value) {
        const record = records.get(this);
        record.src = value;
        load(record, value);
    }
    get autoplay() { return records.get(this).audio.autoplay; }
    set autoplay(value) { records.get(this).audio.autoplay = value; }
    get loop() { return records.get(this).audio.loop; }
    set loop(value) { records.get(this).audio.loop = value; }
    get volume() { return records.get(this).audio.volume; }
    set volume(value) { records.get(this).audio.volume = value; }
    get duration() { return records.get(this).audio.duration; }
    get currentTime() { return records.get(this).audio.currentTime; }
    get buffered() { return records.get(this).audio.buffered; }
    get paused() {
        const record = records.get(this);
        return record.destroyed ? false : record.audio.paused;
    }
    get obeyMuteSwitch() { return false; }
    set obeyMuteSwitch(value) {}

    play() { records.get(this).audio.play(); }
    pause() { records.get(this).audio.pause(); }
    stop() { records.get(this).audio.stop(); }
    seek(time) { records.get(this).audio.currentTime = time; }
    destroy() {
        const record = records.get(this);
        record.destroyed = true;
        record.audio.destroy();
    }
}

for (const [name, type] of Object.entries(LISTENERS)) {
    const timeUpdate = type === 'timeupdate';
    InnerAudioContext.prototype['on' + name] = function (f) {
        const record = records.get(this);
        record.emitter.on(type, f);
        if (timeUpdate)
            record.audio.onSetTimeCallback(true);
    };
    InnerAudioContext.prototype['off' + name] = function (f) {
        const record = records.get(this);
        record.emitter.off(type, f);
        if (timeUpdate)
            record.audio.onSetTimeCallback(false);
    };
}

makeReadOnly(InnerAudioContext.prototype, ['play', 'pause', 'stop', 'seek', 'destroy',
    ...Object.keys(LISTENERS).flatMap((name) => ['on' + name, 'off' + name])]);

export function createInnerAudioContext() {
    return new InnerAudioContext();
}
