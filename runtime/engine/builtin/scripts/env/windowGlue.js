// The window's own properties: sizes, screen, navigator, performance, base64 and the small
// browser functions games probe for, plus the runtime's resize, pause and resume calls.

import { native, window } from './native.js';
import { dispatchNew } from './events.js';

// The runtime's maker as navigator.vendor names it; the option "navigator.vendor" overrides it.
const DEFAULT_VENDOR = 'Velmo';

// The DOM classes the runtime installs on its native object, as the window shows them.
const DOM_CLASSES = [
    'Node', 'Text', 'HTMLElement', 'HTMLAnchorElement', 'HTMLCanvasElement', 'HTMLVideoElement',
    'HTMLInputElement', 'HTMLTextAreaElement', 'HTMLScriptElement',
];

function makeNavigator() {
    const userAgent = native.getUserAgent();
    const slashAt = userAgent.indexOf('/');
    const vendor = native.getOption('navigator.vendor');
    return {
        vendor: typeof vendor === 'string' ? vendor : DEFAULT_VENDOR,
        language: 'zh-CN',
        userAgent,
        platform: native.getPlatform(),
        appVersion: slashAt >= 0 ? userAgent.slice(slashAt + 1) : '',
    };
}

function alert(text) {
    console.log('alert ' + text);
    native.alert(text);
}

function doNothing() {}

export function installWindowProperties() {
    window.window = window;
    const width = native.getWindowInnerWidth();
    const height = native.getWindowInnerHeight();
    window.innerWidth = width;
    window.innerHeight = height;
    window.pageXOffset = 0;
    window.pageYOffset = 0;
    window.clientLeft = 0;
    window.clientTop = 0;
    window.screen = { availWidth: width, availHeight: height };
    window.devicePixelRatio = native.getDevicePixelRatio();
    window.URL = {
        createObjectURL(object) { return object; },
        revokeObjectURL() {},
    };
    window.navigator = makeNavigator();
    window.alert = alert;
    window.scrollTo = doNothing;
    window.focus = doNothing;
    window.ontouchstart = null;
    window.performance = { now() { return native.performanceNow(); } };
    window.history = {};
    window.btoa = function btoa(text) { return native.btoa_atob(text, true); };
    window.atob = function atob(text) { return native.btoa_atob(text, false); };
    for (const name of DOM_CLASSES) {
        if (native[name] !== undefined)
            window[name] = native[name];
    }
}

export function onResize(width, height) {
    window.innerWidth = width;
    window.innerHeight = height;
    dispatchNew(window, 'resize', undefined, false);
}

export function onPause() {
    dispatchNew(window, 'blur', undefined, false);
}

export function onResume() {
    dispatchNew(window, 'focus', undefined, false);
}
