// Sensors: the native kinds 1 accelerometer, 2 compass, 3 device motion and 4 gyroscope; their
// readings reach the game as bus events, which the shell's global events emit.

import { native } from '../../env/native.js';
import { bus } from '../bus.js';
import { typeName } from '../callbacks.js';
import { answering } from './shared.js';

const ACCELEROMETER = 1;
const COMPASS = 2;
const DEVICE_MOTION = 3;
const GYROSCOPE = 4;
const RATE_DEFAULT = 3;

// Only the accelerometer and the compass are started once; the other two start on every call.
const running = { [ACCELEROMETER]: false, [COMPASS]: false };

function rateOf(interval) {
    if (interval === 'game')
        return 1;
    return interval === 'ui' ? 2 : RATE_DEFAULT;
}

function startOnce(kind, rate) {
    if (running[kind])
        return;
    running[kind] = true;
    native.startSensor(kind, rate);
}

function stopIfRunning(kind) {
    if (!running[kind])
        return;
    running[kind] = false;
    native.stopSensor(kind);
}

// on<Name>Change: f becomes the event's only listener; off<Name>Change removes it.
function listenOnly(wx, name, event, startKind) {
    const onName = 'on' + name + 'Change';
    wx[onName] = function (f) {
        if (typeof f !== 'function')
            throw new Error(onName + ' should accepts a function instead of ' + typeName(f));
        bus.off(event);
        bus.on(event, f);
        if (startKind !== undefined)
            startOnce(startKind, RATE_DEFAULT);
    };
    wx['off' + name + 'Change'] = function (f) {
        bus.off(event, f);
    };
}

export function installSensors(wx) {
    listenOnly(wx, 'Accelerometer', 'AccelerometerChange', ACCELEROMETER);
    listenOnly(wx, 'Compass', 'CompassChange', COMPASS);
    listenOnly(wx, 'DeviceMotion', 'DeviceMotionChange');
    listenOnly(wx, 'Gyroscope', 'GyroscopeChange');
    wx.startAccelerometer = answering('startAccelerometer', (o) => startOnce(ACCELEROMETER, rateOf(o.interval)));
    wx.startCompass = answering('startCompass', () => startOnce(COMPASS, RATE_DEFAULT));
    wx.startDeviceMotionListening = answering('startDeviceMotionListening',
        (o) => native.startSensor(DEVICE_MOTION, rateOf(o.interval)));
    wx.startGyroscope = answering('startGyroscope', (o) => native.startSensor(GYROSCOPE, rateOf(o.interval)));
    wx.stopAccelerometer = answering('stopAccelerometer', () => stopIfRunning(ACCELEROMETER));
    wx.stopCompass = answering('stopCompass', () => stopIfRunning(COMPASS));
    wx.stopDeviceMotionListening = answering('stopDeviceMotionListening', () => native.stopSensor(DEVICE_MOTION));
    wx.stopGyroscope = answering('stopGyroscope', () => native.stopSensor(GYROSCOPE));
}
