// velmo://native/WAGame.js: the mini-game adapter. Defines the global "wx" (and "GameGlobal", the
// global object itself) over the runtime's native API and the shell's messages, and starts the
// game's "game.js".

import { native, window } from './env/native.js';
import { installServices } from './wagame/services/index.js';
import { makeReadOnly } from './wagame/readonly.js';

const wx = {};
installServices(wx);

window.GameGlobal = window;
window.wx = wx;
native.launch = function launch() {
    makeReadOnly(wx);
};
