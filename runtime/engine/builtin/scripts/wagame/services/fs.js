// The file-system manager over the runtime's "fs" object. Every operation is one table entry
// with its two forms: the asynchronous one takes an options object, checks it, and answers
// through the callbacks on a later turn; the synchronous one takes plain arguments, returns the
// result and throws an Error holding the failure text. A failure text is the result code's text
// (each ends with a blank) followed by the path or paths involved.

import { native } from '../../env/native.js';
import { fail, succeedLater, failLater, typeName } from '../callbacks.js';
import { makeReadOnly } from '../readonly.js';

const FAILURE_TEXTS = [
    'ok',
    'fail no such file or directory ',
    'fail file not exist ',
    'fail not a directory ',
    'fail directory not empty ',
    'fail illegal operation on a directory ',
    'fail permission denied ',
    'fail file already exists ',
    'fail operation not permitted ',
];

const S_IFMT = 61440;
const S_IFDIR = 16384;
const S_IFREG = 32768;

function failureText(code) {
    return code > 0 && code < FAILURE_TEXTS.length ? FAILURE_TEXTS[code] : 'fail ';
}

const statsPrototype = {
    isDirectory() { return (this.mode & S_IFMT) === S_IFDIR; },
    isFile() { return (this.mode & S_IFMT) === S_IFREG; },
};

function makeStats(record) {
    return Object.assign(Object.create(statsPrototype), record);
}

// The stat answer: one record, or for a recursive call the flat [path, record, ...] list as
// {path, stats} pairs.
function statsOf(text, isList) {
    const value = JSON.parse(text);
    if (!isList)
        return makeStats(value);
    const list = [];
    for (let i = 0; i + 1 < value.length; i += 2)
        list.push({ path: value[i], stats: makeStats(value[i + 1]) });
    return list;
}

function pathFailure(key) {
    return (args, code) => failureText(code) + args[key];
}

function pairFailure(word) {
    return (args, code) => failureText(code) + word + args[0] + ' -> ' + args[1];
}

const codeOnly = (args, code) => failureText(code);

// name: the asynchronous form's name (the synchronous one adds "Sync" when `sync` is set);
// params: the options' keys, in the order the operation takes them; strings: how many of the
// first params must be strings; call (fs, args, listener, async); result (answer, extra): the
// asynchronous success record (none: a plain success); syncResult: what the synchronous form
// returns; failure (args, code): the failure text.
const OPERATIONS = [
    {
        name: 'access', sync: true, params: ['path'], strings: 1,
        call: (fs, a, l, async) => fs.access(a[0], l, async),
        syncResult: () => true, failure: pathFailure(0),
    },
    {
        name: 'appendFile', sync: true, params: ['filePath', 'data'], strings: 1,
        call: (fs, a, l, async) => (typeof a[1] === 'string' ? fs.appendFileString : fs.appendFileBin)(a[0], a[1], l, async),
        failure: pathFailure(0),
    },
    {
        name: 'copyFile', sync: true, params: ['srcPath', 'destPath'], strings: 2,
        call: (fs, a, l, async) => fs.copyFile(a[0], a[1], l, async),
        failure: pairFailure(''),
    },
    {
        name: 'getFileInfo', params: ['filePath'], strings: 1,
        call: (fs, a, l, async) => fs.statFile(a[0], false, l, async),
        result: (text) => ({ errMsg: 'ok', size: JSON.parse(text).size }),
        failure: codeOnly,
    },
    {
        name: 'mkdir', sync: true, params: ['dirPath', 'recursive'], strings: 1,
        call: (fs, a, l, async) => fs.mkdir(a[0], Boolean(a[1]), l, async),
        failure: pathFailure(0),
    },
    {
        name: 'readdir', sync: true, params: ['dirPath'], strings: 1,
        call: (fs, a, l, async) => fs.readDir(a[0], l, async),
        result: (text) => ({ errMsg: 'ok', files: JSON.parse(text) }),
        syncResult: (text) => JSON.parse(text),
        failure: pathFailure(0),
    },
    {
        name: 'readFile', params: ['filePath', 'encoding'], strings: 1,
        call: (fs, a, l, async) => fs.readFile(a[0], l, a[1] ? 0 : 1, async),
        result: (data) => ({ errMsg: 'ok', data }),
        syncResult: (data) => data,
        failure: pathFailure(0),
    },
    {
        name: 'removeSavedFile', params: ['filePath'], strings: 1,
        call: (fs, a, l) => fs.removeSavedFile(a[0], l),
        failure: pathFailure(0),
    },
    {
        name: 'rename', sync: true, params: ['oldPath', 'newPath'], strings: 2,
        call: (fs, a, l, async) => fs.renameFile(a[0], a[1], l, async),
        failure: pairFailure(', rename '),
    },
    {
        name: 'rmdir', sync: true, params: ['dirPath', 'recursive'], strings: 1,
        call: (fs, a, l, async) => fs.rmdir(a[0], Boolean(a[1]), l, async),
        failure: pathFailure(0),
    },
    {
        name: 'saveFile', sync: true, params: ['tempFilePath', 'filePath'], strings: 1,
        call: (fs, a, l, async) => fs.saveFile(a[0], a[1] ? String(a[1]) : '', l, async),
        result: (path) => ({ errMsg: 'ok', savedFilePath: path }),
        syncResult: (path) => path,
        failure: codeOnly,
    },
    {
        name: 'stat', sync: true, params: ['path', 'recursive'], strings: 1,
        call: (fs, a, l, async) => fs.statFile(a[0], Boolean(a[1]), l, async),
        result: (text, isList) => ({ errMsg: 'ok', stats: statsOf(text, isList) }),
        syncResult: statsOf,
        failure: pathFailure(0),
    },
    {
        name: 'unlink', sync: true, params: ['filePath'], strings: 1,
        call: (fs, a, l, async) => fs.unlink(a[0], l, async),
        failure: pathFailure(0),
    },
    {
        name: 'unzip', params: ['zipFilePath', 'targetPath'], strings: 2,
        call: (fs, a, l) => fs.unzipFile(a[0], a[1], l),
        failure: pairFailure(', unzip '),
    },
    {
        name: 'writeFile', sync: true, params: ['filePath', 'data'], strings: 1,
        call: (fs, a, l, async) => (typeof a[1] === 'string' ? fs.writeFileString : fs.writeFileBin)(a[0], a[1], l, async),
        failure: pathFailure(0),
    },
];

// Fails o with the parameter error, logged too; true when o passed.
function checkOptions(api, o, keys) {
    let detail;
    if (o === null || typeof o !== 'object') {
        detail = 'parameter should be Object instead of ' + typeName(o);
    } else {
        const key = keys.find((name) => typeof o[name] !== 'string');
        if (key !== undefined)
            detail = 'parameter.' + key + ' should be String instead of ' + typeName(o[key]);
    }
    if (detail === undefined)
        return true;
    const text = api + ':fail parameter error: ' + detail + ';';
    console.error(text);
    fail(o, { errMsg: text }, api);
    return false;
}

function asyncForm(op) {
    const keys = op.params.slice(0, op.strings);
    return function (o) {
        if (!checkOptions(op.name, o, keys))
            return;
        const args = op.params.map((key) => o[key]);
        op.call(native.fs, args, {
            onSuccess(answer, extra) {
                succeedLater(o, op.result ? op.result(answer, extra) : {}, op.name);
            },
            onError(code) {
                failLater(o, { errMsg: op.failure(args, code) }, op.name);
            },
        }, true);
    };
}

function syncForm(op) {
    return function (...args) {
        for (let i = 0; i < op.strings; i++) {
            if (typeof args[i] !== 'string')
                throw new Error(op.params[i] + ' must be a string');
        }
        let outcome;
        op.call(native.fs, args, {
            onSuccess(answer, extra) { outcome = { ok: true, answer, extra }; },
            onError(code) { outcome = { ok: false, code }; },
        }, false);
        if (outcome === undefined || !outcome.ok)
            throw new Error(op.failure(args, outcome === undefined ? 1 : outcome.code));
        return op.syncResult ? op.syncResult(outcome.answer, outcome.extra) : undefined;
    };
}

function makeManager() {
    const manager = {};
    for (const op of OPERATIONS) {
        manager[op.name] = asyncForm(op);
        if (op.sync)
            manager[op.name + 'Sync'] = syncForm(op);
    }
    // Text for "utf-8" and "utf8", bytes for "binary" or no encoding; nothing else is read.
    const readFileBytesOrText = syncForm(OPERATIONS.find((op) => op.name === 'readFile'));
    manager.readFileSync = function readFileSync(filePath, encoding) {
        const text = encoding === 'utf-8' || encoding === 'utf8';
        if (!text && encoding !== undefined && encoding !== 'binary')
            throw new Error('readFileSync with encoding(' + encoding + ') not support');
        return readFileBytesOrText(filePath, text ? encoding : undefined);
    };
    manager.getSavedFileList = function getSavedFileList(o) {
        native.fs.getSavedFileList({
            onSuccess(text) {
                succeedLater(o, { errMsg: 'getSavedFileList:ok', fileList: JSON.parse(text) }, 'getSavedFileList');
            },
            onError() { failLater(o, { errMsg: '' }, 'getSavedFileList'); },
        });
    };
    manager.getSavedFileInfo = function getSavedFileInfo() {
        console.error('getSavedFileInfo');
    };
    return manager;
}

let manager = null;

export function getFileSystemManager() {
    if (manager === null)
        manager = makeReadOnly(makeManager());
    return manager;
}

// The manager's functions that wx offers directly as well.
export const DIRECT_FILE_FUNCTIONS = ['access', 'getFileInfo', 'getSavedFileInfo', 'getSavedFileList', 'mkdir',
    'readdir', 'readFile', 'removeSavedFile', 'rmdir', 'saveFile', 'stat', 'unlink', 'writeFile'];
