// Device functions: battery, clipboard, network state, screen and vibration, each over one
// native API function and answered through the callbacks.

import { native } from '../../env/native.js';
import { bus } from '../bus.js';
import { succeedLater, failLater } from '../callbacks.js';
import { answering } from './shared.js';

// The native's battery JSON as {isCharging, level}; null when it cannot be read.
function readBattery(async) {
    let battery = null;
    native.getBatteryInfo({
        onSuccess(text) {
            try {
                const value = JSON.parse(text);
                battery = { isCharging: value.isCharging, level: value.level };
            } catch (error) {
                battery = null;
            }
        },
    }, async);
    return battery;
}

let networkListening = false;

export function installDevice(wx) {
    wx.getBatteryInfo = function getBatteryInfo(o) {
        const battery = readBattery(true);
        if (battery === null)
            failLater(o, 'getBatteryInfo', 'getBatteryInfo');
        else
            succeedLater(o, battery, 'getBatteryInfo');
    };
    wx.getBatteryInfoSync = function getBatteryInfoSync() {
        const battery = readBattery(false);
        return battery === null ? null : Object.assign(battery, { errMsg: 'getBatteryInfoSync:ok' });
    };
    wx.setClipboardData = function setClipboardData(o) {
        const data = o && o.data !== undefined && o.data !== null ? String(o.data) : '';
        if (native.setClipboardData(data)) {
            wx.showToast({ title: '内容已复制' });
            succeedLater(o, 'setClipboardData', 'setClipboardData');
        } else {
            failLater(o, 'setClipboardData', 'setClipboardData');
        }
    };
    wx.getClipboardData = function getClipboardData(o) {
        succeedLater(o, { data: native.getClipboardData(), errMsg: 'getClipboardData:ok' }, 'getClipboardData');
    };
    wx.onNetworkStatusChange = function onNetworkStatusChange(f) {
        if (!networkListening) {
            networkListening = true;
            native.onNetworkStatusChange({
                onChange(type, connected) {
                    bus.emit('networkChange', { isConnected: Boolean(connected), networkType: type });
                },
            });
        }
        bus.on('networkChange', f);
    };
    wx.offNetworkStatusChange = function offNetworkStatusChange(f) {
        bus.off('networkChange', f);
    };
    wx.getNetworkType = function getNetworkType(o) {
        succeedLater(o, { networkType: native.getNetworkType(), errMsg: 'getNetworkType:ok' }, 'getNetworkType');
    };
    wx.setKeepScreenOn = answering('setKeepScreenOn', (o) => native.setKeepScreenOn(Boolean(o.keepScreenOn)));
    wx.setScreenBrightness = answering('setScreenBrightness', (o) => native.setScreenBrightness(o.value || 0));
    wx.getScreenBrightness = function getScreenBrightness(o) {
        succeedLater(o, { value: native.getScreenBrightness(), errMsg: 'getScreenBrightness:ok' }, 'getScreenBrightness');
    };
    wx.vibrateShort = answering('vibrateShort', () => native.vibrate(15));
    wx.vibrateLong = answering('vibrateLong', () => native.vibrate(400));
    wx.onMemoryWarning = function onMemoryWarning() {};
    wx.offMemoryWarning = function offMemoryWarning() {};
}
