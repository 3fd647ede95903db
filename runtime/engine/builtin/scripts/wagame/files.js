// Reading the game's own files through the runtime's file-system object.

import { native } from '../env/native.js';

const TEXT = 0;

// The file's text, or null when it cannot be read.
export function readTextSync(path) {
    let text = null;
    const fs = native.fs;
    if (!fs)
        return null;
    fs.readFile(path, {
        onSuccess(data) { text = typeof data === 'string' ? data : null; },
        onError() { text = null; },
    }, TEXT, false);
    return text;
}

// done (text or null) on a later turn of the file system's tasks.
export function readText(path, done) {
    const fs = native.fs;
    if (!fs) {
        done(null);
        return;
    }
    fs.readFile(path, {
        onSuccess(data) { done(typeof data === 'string' ? data : null); },
        onError() { done(null); },
    }, TEXT, true);
}
