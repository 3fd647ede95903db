// The script side of ExternalInterface: named messages between the page and the shell. A message
// travels as the JSON text {"functionName", "value"}. When the game framework's global `velmo`
// exists, the framework owns the script side and receives the shell's messages itself.

import { native, window } from './native.js';

export const ExternalInterface = {
    call(name, value) {
        native.sendInfoToPlugin(JSON.stringify({ functionName: name, value: value }));
    },
    addCallback(name, callback) {
        const velmo = window.velmo;
        if (velmo !== undefined)
            velmo.ExternalInterface.addCallback(name, callback);
    },
};

// A message from the shell.
export function invokeCallback(json) {
    if (window.velmo !== undefined) {
        if (typeof native.receivedPluginInfo === 'function')
            native.receivedPluginInfo(json);
        else
            console.error('receivedPluginInfo is undefined!');
        return;
    }
    const message = JSON.parse(json);
    const name = message.functionName;
    const callback = window[name];
    if (typeof callback === 'function')
        callback.call(window, message.value);
    else
        console.error('window["' + name + '"] is undefined!');
}

export function closeLoadingView() {
    const velmo = window.velmo;
    if (velmo !== undefined)
        velmo.ExternalInterface.call('@velmoCustomGameStarted', '1');
}
