// The game's CommonJS modules: each file runs once, wrapped in a function of (require, module,
// exports) and evaluated under the source name "game:///" + file, so the engine's errors name it.

import { readTextSync } from './files.js';
import { normalizePath, folderOf } from './path.js';

const NEW = 0;
const LOADING = 1;
const DONE = 2;

const cache = new Map();
let requireSource = null;

// The loader keeps the runtime's source evaluation for itself: the game gets require only.
export function takeModuleEvaluation(native) {
    requireSource = native.requireSource;
    delete native.requireSource;
    delete native.require;
}

function resolve(fromId, path) {
    let target = String(path);
    if (target.endsWith('.js'))
        target = target.slice(0, -3);
    if (target.charAt(0) === '/')
        return normalizePath(target.slice(1));
    return normalizePath(folderOf(fromId) + target);
}

function load(module) {
    const text = readTextSync(module.filename);
    if (text === null)
        throw new Error('module "' + module.filename + '" is not defined');
    const wrapper = '(function (require, module, exports) { ' + text + '\n});';
    module.state = LOADING;
    const run = requireSource ? requireSource(wrapper, 'game:///' + module.filename) : undefined;
    if (typeof run === 'function')
        run.call(module.exports, makeRequire(module), module, module.exports);
    module.state = DONE;
}

function requireFrom(fromId, path) {
    const id = resolve(fromId, path);
    const cached = cache.get(id);
    if (cached !== undefined && cached.state !== NEW)
        return cached.exports;
    const module = cached || { id: id, filename: id + '.js', exports: {}, state: NEW };
    cache.set(id, module);
    load(module);
    return module.exports;
}

function makeRequire(module) {
    return function require(path) { return requireFrom(module.id, path); };
}

// require as seen from the module with the given id (a name without a file, such as "launcher").
export function requireFromModule(id, path) {
    return requireFrom(id, path);
}
