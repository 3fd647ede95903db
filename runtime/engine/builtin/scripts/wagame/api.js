// The first half of the wx table: life cycle, errors, touch, system information, interface
// elements, keyboard, advertising, sharing, payment, the open and user APIs and subpackages.
// Calls the shell carries out are tasks: shell-backed objects whose type ends with "@".

import { native } from '../env/native.js';
import { setTimeout } from '../env/timers.js';
import { bus, busListeners } from './bus.js';
import { succeed, succeedLater } from './callbacks.js';
import { RTObj, makeTask, sendToShell } from './rtobj.js';
import { makeReadOnly } from './readonly.js';
import { showKeyboard, hideKeyboard, updateKeyboard } from './keyboard.js';
import { makeButton } from './buttons.js';
import { createBannerAd, createRewardedVideoAd, createInterstitialAd } from './ads.js';
import { loadSubpackage } from './subpackage.js';
import { getLogManager } from './logManager.js';

const SDK_VERSION = '2.6.2';

// wx function name → bus event, for the on/off pairs.
const BUS_EVENTS = {
    Show: 'show',
    Hide: 'hide',
    AudioInterruptionBegin: 'AudioInterruptionBegin',
    AudioInterruptionEnd: 'AudioInterruptionEnd',
    Error: 'error',
    UnhandledRejection: 'unhandledRejection',
    TouchStart: 'touchStart',
    TouchMove: 'touchMove',
    TouchEnd: 'touchEnd',
    TouchCancel: 'touchCancel',
    KeyboardConfirm: 'keyboardConfirm',
    KeyboardInput: 'keyboardInput',
    KeyboardComplete: 'keyboardComplete',
    WindowResize: 'windowResize',
};

// wx function name → task type.
const TASKS = {
    showToast: 'ShowToast@',
    hideToast: 'HideToast@',
    showModal: 'ShowModal@',
    showLoading: 'ShowLoading@',
    hideLoading: 'HideLoading@',
    showActionSheet: 'ShowActionSheet@',
    setMenuStyle: 'SetMenuStyle@',
    getShareInfo: 'GetShareInfo@',
    showShareMenu: 'ShowShareMenu@',
    hideShareMenu: 'HideShareMenu@',
    updateShareMenu: 'UpdateShareMenu@',
    shareAppMessage: 'ShareAppMessage@',
    requestMidasPayment: 'RequestPayment@',
    getLocation: 'GetLocation@',
    navigateToMiniProgram: 'NavigateToMiniProgram@',
    getUserInfo: 'GetUserInfo@',
    login: 'Login@',
    checkSession: 'CheckSession@',
    authorize: 'Authorize@',
    checkIsUserAdvisedToRest: 'CheckIsUserAdvisedToRest@',
    openSetting: 'OpenSetting@',
    getSetting: 'GetSetting@',
    openCustomerServiceConversation: 'OpenCustomerServiceConversation@',
    getWeRunData: 'GetRunData@',
    openCard: 'OpenCard@',
    addCard: 'AddCard@',
};

// wx function name → [task type of a tap, the tap's data from the creation options].
const BUTTONS = {
    createUserInfoButton: ['UserInfoButtonTap@', function (o) {
        return { withCredentials: o.withCredentials, lang: o.lang === undefined ? 'zh_CN' : o.lang };
    }],
    createFeedbackButton: ['FeedbackButtonTap@', null],
    createOpenSettingButton: ['OpenSettingButtonTap@', null],
    createGameClubButton: ['GameClubButtonTap@', null],
};

const CLOUD_MEMBERS = [
    'init', 'callFunction', 'callContainer', 'uploadFile', 'downloadFile', 'deleteFile',
    'getTempFileURL', 'Cloud', 'getWXContext', 'logger', 'CDN', 'getCloudCallSign', 'openapi',
    'CloudID', 'getOpenData', 'getVoIPSign', 'database',
];

function doNothing() {}

function optionText(name) {
    const value = native.getOption(name);
    return typeof value === 'string' ? value : '';
}

export function getLaunchOptionsSync() {
    const text = optionText('wx.launchOptions');
    try {
        const options = JSON.parse(text);
        return options !== null && typeof options === 'object' ? options : {};
    } catch (error) {
        return {};
    }
}

function parseSystemInfo() {
    try {
        const info = JSON.parse(native.getSystemInfo());
        return info !== null && typeof info === 'object' ? info : {};
    } catch (error) {
        return {};
    }
}

function getSystemInfoSync() {
    const system = parseSystemInfo();
    const ratio = native.getDevicePixelRatio();
    const width = native.getWindowInnerWidth();
    const height = native.getWindowInnerHeight();
    return {
        statusBarHeight: 0,
        language: system.language,
        brand: system.brand,
        model: system.model,
        system: system.system,
        platform: system.platform,
        version: optionText('app.verName'),
        fontSizeSetting: '',
        SDKVersion: SDK_VERSION,
        benchmarkLevel: 100,
        battery: 100,
        wifiSignal: 0,
        vendor: 'velmo',
        devicePixelRatio: ratio,
        pixelRatio: ratio,
        screenWidth: width,
        screenHeight: height,
        windowWidth: width,
        windowHeight: height,
    };
}

let updateManager = null;

function getUpdateManager() {
    if (updateManager === null) {
        const manager = {};
        const object = new RTObj('UpdateManager', {}, manager);
        manager.applyUpdate = function () { object.send('apply'); };
        manager.onCheckForUpdate = function (listener) { object.on('check', listener); };
        manager.onUpdateReady = function (listener) { object.on('ready', listener); };
        manager.onUpdateFailed = function (listener) { object.on('failed', listener); };
        updateManager = makeReadOnly(manager);
    }
    return updateManager;
}

let mainCanvasMade = false;

function createCanvas() {
    let canvas;
    if (!mainCanvasMade) {
        mainCanvasMade = true;
        canvas = native.createCanvas(true);
        const width = native.getWindowInnerWidth();
        const height = native.getWindowInnerHeight();
        canvas.width = width;
        canvas.height = height;
        if (canvas.style) {
            canvas.style.width = width + 'px';
            canvas.style.height = height + 'px';
        }
    } else {
        canvas = native.createCanvas(false);
    }
    canvas.toTempFilePath = function (o) {
        const path = canvas.toTempFilePathSync(o);
        succeedLater(o, { errMsg: 'canvasToTempFilePath:ok', tempFilePath: path });
    };
    return canvas;
}

let openDataContext = null;

export function getOpenDataContext() {
    if (openDataContext === null)
        openDataContext = { canvas: native.createCanvas(false), postMessage: doNothing };
    return openDataContext;
}

function getMenuButtonBoundingClientRect() {
    const screenWidth = native.getWindowInnerWidth();
    const screenHeight = native.getWindowInnerHeight();
    const w = screenWidth / 5;
    const h = w / 2.5;
    const m = h / 2;
    return { width: w, height: h, top: m, right: m, bottom: screenHeight - m - h, left: screenWidth - m - w };
}

let shareProvider = null;

function shareAppMessageFromProvider() {
    makeTask('ShareAppMessage@', shareProvider !== null ? shareProvider() : {});
}

function exitMiniProgram(o) {
    setTimeout(function () {
        succeed(o, { errMsg: 'exitMiniProgram:ok' });
        setTimeout(function () { sendToShell('exitRuntime', ''); }, 0);
    }, 0);
}

export function installApi(wx) {
    for (const name of Object.keys(BUS_EVENTS)) {
        const pair = busListeners(BUS_EVENTS[name]);
        wx['on' + name] = pair[0];
        wx['off' + name] = pair[1];
    }
    for (const name of Object.keys(TASKS)) {
        const type = TASKS[name];
        wx[name] = function (o) { makeTask(type, o); };
    }
    for (const name of Object.keys(BUTTONS)) {
        const tap = BUTTONS[name];
        wx[name] = function (o) { return makeButton(tap[0], o, tap[1]); };
    }
    wx.getSystemInfoSync = getSystemInfoSync;
    wx.getSystemInfo = function (o) {
        const info = getSystemInfoSync();
        info.errMsg = 'getSystemInfo:ok';
        succeed(o, info);
    };
    wx.getUpdateManager = getUpdateManager;
    wx.getLaunchOptionsSync = getLaunchOptionsSync;
    wx.exitMiniProgram = exitMiniProgram;
    wx.triggerGC = function () { native.gc(); };
    wx.getPerformance = function () {
        return { now() { return 1000 * native.performanceNow(); } };
    };
    wx.loadSubpackage = loadSubpackage;
    wx.getLogManager = getLogManager;
    wx.setEnableDebug = function (o) {
        native.enableConsole(o !== null && typeof o === 'object' ? o.enableDebug : undefined);
        succeedLater(o, undefined, 'setEnableDebug');
    };
    wx.createCanvas = createCanvas;
    wx.setPreferredFramesPerSecond = function (fps) { native.setFrameRate(fps); };
    wx.showKeyboard = showKeyboard;
    wx.hideKeyboard = hideKeyboard;
    wx.updateKeyboard = updateKeyboard;
    wx.getMenuButtonBoundingClientRect = getMenuButtonBoundingClientRect;
    wx.createBannerAd = createBannerAd;
    wx.createRewardedVideoAd = createRewardedVideoAd;
    wx.createInterstitialAd = createInterstitialAd;
    wx.onShareAppMessage = function (provider) {
        if (typeof provider === 'function')
            shareProvider = provider;
    };
    wx.offShareAppMessage = function () { shareProvider = null; };
    bus.on('shareAppMessage', shareAppMessageFromProvider);
    wx.setUserCloudStorage = function (o) { succeedLater(o, {}); };
    wx.removeUserCloudStorage = function (o) { succeedLater(o, {}); };
    wx.onMessage = doNothing;
    wx.postMessage = doNothing;
    wx.getOpenDataContext = getOpenDataContext;
    wx.customPromise = function (name, o) { return makeTask('custom.' + name, o); };
    wx.onCustomEvent = function (name, listener) { bus.on('custom.' + name, listener); };
    wx.offCustomEvent = function (name, listener) { bus.off('custom.' + name, listener); };
    const cloud = {};
    for (const name of CLOUD_MEMBERS)
        cloud[name] = doNothing;
    wx.cloud = cloud;
}
