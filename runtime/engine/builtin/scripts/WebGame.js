// velmo://native/WebGame.js: the browser environment. Turns the runtime's native API object into
// the window a web game expects, and defines the functions through which the runtime calls into
// the page every frame.

import { native, window } from './env/native.js';
import { Event, CustomEvent, eventTargetMethods } from './env/events.js';
import { installFramesAndTimers } from './env/framesAndTimers.js';
import { onTouch, installCanvasTouchTargets } from './env/touch.js';
import { makeLocation } from './env/location.js';
import { document } from './env/document.js';
import { installElements } from './env/elements.js';
import { onHtmlLoaded } from './env/pageLoad.js';
import { onError, onUncaughtReject } from './env/errors.js';
import { ExternalInterface, invokeCallback, closeLoadingView } from './env/externalInterface.js';
import { makeGetSystemInfo, nativeLoadArchive } from './env/modeZeroExtras.js';
import { encodeArgs } from './env/consoleEncoding.js';
import { installWindowProperties, onResize, onPause, onResume } from './env/windowGlue.js';
import { installWebGL } from './env/webgl.js';
import { installCanvas2d } from 'system:canvas2d.js';
import { installGLBatch } from 'system:glbatch.js';
import { localStorage, sessionStorage } from './env/storage.js';
import { makeIndexedDB } from 'system:indexedDB.js';
import { WebSocket } from 'system:webSocket.js';
import { XMLHttpRequest } from 'system:xmlHttpRequest.js';
import { Audio } from 'system:audio.js';
import { installVideo } from 'system:video.js';
import { installNativeRender } from 'system:nativeRender.js';

const RUNTIME_MODE_PAGE = 0;

// The window.
installWindowProperties();
window.addEventListener = eventTargetMethods.addEventListener;
window.removeEventListener = eventTargetMethods.removeEventListener;
window.dispatchEvent = eventTargetMethods.dispatchEvent;
window.Event = Event;
window.CustomEvent = CustomEvent;
installFramesAndTimers();
window.document = document;
window.localStorage = localStorage;
window.sessionStorage = sessionStorage;
window.indexedDB = makeIndexedDB();
window.WebSocket = WebSocket;
window.XMLHttpRequest = XMLHttpRequest;
window.Audio = Audio;
installElements();
installCanvasTouchTargets();
installWebGL();
installCanvas2d();
installGLBatch();
installVideo();
if (typeof nativeRender !== 'undefined' && nativeRender === true)
    installNativeRender();

// What the runtime calls.
native.onTouch = onTouch;
native.onResize = onResize;
native.onError = onError;
native.onUncaughtReject = onUncaughtReject;
native.onPause = onPause;
native.onResume = onResume;
native.onHtmlLoaded = onHtmlLoaded;
native.encodeArgs = encodeArgs;
native.launch = function launch(url) {
    const location = makeLocation(url);
    window.location = location;
    document.location = location;
};

if (native.mode === RUNTIME_MODE_PAGE) {
    window.ExternalInterface = ExternalInterface;
    native.invokeCallback = invokeCallback;
    const getSystemInfo = makeGetSystemInfo(native.getSystemInfo);
    window.getSystemInfo = getSystemInfo;
    native.getSystemInfo = getSystemInfo;
    window.nativeLoadArchive = nativeLoadArchive;
    window.closeLoadingView = closeLoadingView;
}
