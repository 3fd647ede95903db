// Advertising: banners, the one rewarded video and interstitials, each a shell-backed object.
// The shell's "load", "_error", "resize" and "close" messages change the ad's state and reach the
// game's listeners as "load_", "error_", "resize_" and "close_".

import { window } from '../env/native.js';
import { RTObj, reportingProperty } from './rtobj.js';
import { makeReadOnly } from './readonly.js';

function isObject(value) {
    return typeof value === 'object' && value !== null;
}

// The game's Promise, looked up when needed: mode 2 takes the browser environment's.
function newPromise(executor) {
    return new window.Promise(executor);
}

// Shows a loaded ad that is not shown yet; answers whether the ad is shown now.
function showLoaded(state, object) {
    if (!state.shown && state.loaded) {
        object.send('show');
        state.shown = true;
    }
    return state.shown;
}

function listenPair(ad, object, name, event) {
    ad['on' + name] = function (listener) { object.on(event, listener); };
    ad['off' + name] = function (listener) { object.off(event, listener); };
}

export function createBannerAd(o) {
    const options = isObject(o) ? o : {};
    const given = isObject(options.style) ? options.style : {};
    const initial = {
        left: given.left || 0, top: given.top || 0,
        width: given.width || 0, height: given.height || 0,
    };
    const ad = {};
    const object = new RTObj('BannerAd', { adUnitId: options.adUnitId, style: initial }, ad);
    const values = Object.assign({}, initial);
    const style = { realWidth: initial.width, realHeight: initial.height };
    Object.keys(initial).forEach(function (name) {
        reportingProperty(style, values, name, object, 'style');
    });
    const state = { loaded: false, shown: false };
    let pending = null;
    object.on('load', function (data) {
        state.loaded = true;
        if (pending !== null) {
            const waiting = pending;
            pending = null;
            showLoaded(state, object);
            waiting.resolve();
        }
        object.emit('load_', data);
    });
    object.on('_error', function (data) {
        state.loaded = false;
        if (pending !== null) {
            const waiting = pending;
            pending = null;
            waiting.reject(data);
        }
        object.emit('error_', data);
    });
    object.on('resize', function (data) {
        if (isObject(data)) {
            style.realWidth = data.width;
            style.realHeight = data.height;
        }
        object.emit('resize_', data);
    });
    ad.style = style;
    ad.show = function () {
        return newPromise(function (resolve, reject) {
            if (object.destroyed)
                reject({ errMsg: 'banner ad is destroyed' });
            else if (showLoaded(state, object))
                resolve();
            else
                pending = { resolve: resolve, reject: reject };
        });
    };
    ad.hide = function () {
        if (state.shown) {
            object.send('hide');
            state.shown = false;
        }
        pending = null;
    };
    ad.destroy = function () { object.destroy(); };
    ad.destory = ad.destroy;
    listenPair(ad, object, 'Load', 'load_');
    listenPair(ad, object, 'Error', 'error_');
    listenPair(ad, object, 'Resize', 'resize_');
    return Object.freeze(makeReadOnly(ad));
}

// The full-screen ads: the rewarded video and the interstitial differ in type and texts only.
function makeFullScreenAd(type, busyText, o, destroyable) {
    const options = isObject(o) ? o : {};
    const ad = {};
    const object = new RTObj(type, { adUnitId: options.adUnitId }, ad);
    const state = { loaded: false, shown: false };
    let loading = null;
    let settle = null;
    object.on('load', function (data) {
        state.loaded = true;
        if (settle !== null)
            settle.resolve(data);
        object.emit('load_', data);
    });
    object.on('_error', function (data) {
        state.loaded = false;
        if (settle !== null)
            settle.reject(data);
        object.emit('error_', data);
    });
    object.on('close', function (data) {
        state.shown = false;
        state.loaded = false;
        loadQuietly();
        object.emit('close_', data);
    });
    ad.load = function () {
        if (loading !== null)
            return loading;
        if (state.shown)
            return newPromise(function (resolve, reject) { reject({ errMsg: busyText }); });
        object.send('load');
        const promise = newPromise(function (resolve, reject) {
            settle = {
                resolve: function (value) { settle = null; loading = null; resolve(value); },
                reject: function (value) { settle = null; loading = null; reject(value); },
            };
        });
        loading = promise;
        return promise;
    };
    ad.show = function () {
        return newPromise(function (resolve, reject) {
            if (showLoaded(state, object))
                resolve();
            else
                reject({ errMsg: 'no advertisement data available, please invoke load()' });
        });
    };
    ad.isReady = function () { return state.loaded; };
    // The adapter's own loads: a failure reaches the game through onError, not as a rejection
    // nobody handles.
    function loadQuietly() {
        ad.load().then(undefined, function () {});
    }
    listenPair(ad, object, 'Load', 'load_');
    listenPair(ad, object, 'Error', 'error_');
    listenPair(ad, object, 'Close', 'close_');
    if (destroyable) {
        ad.destroy = function () { object.destroy(); };
        ad.destory = ad.destroy;
    }
    makeReadOnly(ad);
    loadQuietly();
    return ad;
}

let rewardedVideo = null;

// One for the process: a later call answers the first object whatever its unit id.
export function createRewardedVideoAd(o) {
    if (rewardedVideo === null)
        rewardedVideo = makeFullScreenAd('RewardedVideoAd', "can't invoke load() while video-ad is showed", o, false);
    return rewardedVideo;
}

export function createInterstitialAd(o) {
    return makeFullScreenAd('InterstitialAd', "can't invoke load() while interstitial-ad is showed", o, true);
}
