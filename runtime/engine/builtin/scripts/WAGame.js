// velmo://native/WAGame.js: the mini-game adapter. Defines the global "wx" (and "GameGlobal", the
// global object itself) over the runtime's native API and the shell's messages, and starts the
// game's "game.js". Mode 1 runs it alone; mode 2 after the browser environment, whose handlers
// the adapter's wrap.

import { native, window } from './env/native.js';
import { installFramesAndTimers } from './env/framesAndTimers.js';
import { encodeArgs } from './env/consoleEncoding.js';
import { installWebGL } from './env/webgl.js';
import { installCanvas2d } from 'system:canvas2d.js';
import { installGLBatch } from 'system:glbatch.js';
import { neuterCodeEvaluation } from './wagame/codeEval.js';
import { installApi, getLaunchOptionsSync, getOpenDataContext } from './wagame/api.js';
import { installServices } from './wagame/services/index.js';
import { invokeCallback } from './wagame/rtobj.js';
import { makeReadOnly } from './wagame/readonly.js';
import { takeModuleEvaluation, requireFromModule } from './wagame/modules.js';
import { installKeyboard } from './wagame/keyboard.js';
import { wrapNativeHandlers } from './wagame/lifecycle.js';

const RUNTIME_MODE_MINI_GAME = 1;
const alone = native.mode === RUNTIME_MODE_MINI_GAME;

neuterCodeEvaluation(window);

// Alone, the adapter is the game's whole environment.
if (alone) {
    installFramesAndTimers();
    installWebGL();
    installCanvas2d();
    installGLBatch();
    native.encodeArgs = encodeArgs;
}

const wx = {};
installApi(wx);
installServices(wx);
Object.defineProperty(wx, 'env', {
    value: Object.freeze({ USER_DATA_PATH: 'user://user' }),
    enumerable: true,
});

takeModuleEvaluation(native);
installKeyboard();
wrapNativeHandlers(getLaunchOptionsSync);
native.invokeCallback = invokeCallback;

function start() {
    if (alone)
        delete window.velmo_native;
    delete wx.customPromise;
    delete wx.onCustomEvent;
    delete wx.offCustomEvent;
    makeReadOnly(wx);
    window.sharedCanvas = getOpenDataContext().canvas;
    if (alone)
        requireFromModule('launcher', 'game.js');
    native.onResume();
}

const previousLaunch = native.launch;
native.launch = function launch() {
    if (typeof previousLaunch === 'function')
        previousLaunch.apply(native, arguments);
    start();
};

window.GameGlobal = window;
window.wx = wx;
