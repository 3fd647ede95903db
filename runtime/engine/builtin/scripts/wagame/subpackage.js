// Subpackages: parts of the game named in game.json's "subpackages", downloaded from the host the
// option "wx.packHost" names and opened as archives. Only https, or http to this device, is
// fetched: the runtime's file system refuses the rest, and the load fails.

import { native } from '../env/native.js';
import { Emitter } from './emitter.js';
import { failLater, succeedLater } from './callbacks.js';
import { readText } from './files.js';
import { requireFromModule } from './modules.js';

function option(name) {
    const value = native.getOption(name);
    return typeof value === 'string' ? value : '';
}

function findEntry(config, name) {
    const list = config !== null && typeof config === 'object' ? config.subpackages : undefined;
    if (!Array.isArray(list))
        return null;
    for (let i = 0; i < list.length; i++) {
        const entry = list[i];
        if (entry !== null && typeof entry === 'object' && entry.name === name)
            return entry;
    }
    return null;
}

function parseConfig(text) {
    if (text === null)
        return null;
    try {
        return JSON.parse(text);
    } catch (error) {
        console.error('game.json: ' + error.message);
        return null;
    }
}

function download(o, name, entry, progress) {
    const root = String(entry.root === undefined ? '' : entry.root);
    const url = option('wx.packHost') + root + (option('wx.packExt') || '.zip');
    native.fs.downloadSubpack(url, {
        onProgress(written, expected) {
            progress.emit('progress', {
                totalBytesWritten: written,
                totalBytesExpectedToWrite: expected,
                progress: 100 * written / expected,
            });
        },
        onSuccess(path) {
            if (!native.loadArchive(path)) {
                failLater(o, 'download subpackage failed');
                return;
            }
            requireFromModule('s_' + name, root.endsWith('.js') ? root : root + '/game.js');
            succeedLater(o, {});
        },
        onError(message) {
            console.error('subpackage ' + name + ': ' + message);
            failLater(o, 'download subpackage failed');
        },
    });
}

export function loadSubpackage(o) {
    const name = o !== null && typeof o === 'object' ? o.name : undefined;
    if (!name)
        throw new Error('param.name is un defined');
    const progress = new Emitter();
    readText('game.json', function (text) {
        const config = parseConfig(text);
        if (config === null) {
            failLater(o, 'game.json not found');
            return;
        }
        const entry = findEntry(config, name);
        if (entry === null) {
            failLater(o, 'subpackage(' + name + ') not found');
            return;
        }
        download(o, name, entry, progress);
    });
    return {
        onProgressUpdate(listener) { progress.on('progress', listener); },
    };
}
