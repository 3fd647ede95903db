// createImage: images over the native Image class. A remote or package source is resolved to a
// local file through the file-system object once per URL while a load is in flight: every image
// that asks for the URL meanwhile waits for that one load and then loads the same path.

import { native } from '../../env/native.js';
import { dispatchNew } from '../../env/events.js';
import { Image } from 'system:canvas2d.js';
import { makeReadOnly } from '../readonly.js';
import { later } from './shared.js';

const inFlight = new Map();  // url → the images waiting for it
const sources = new WeakMap();

function loadShared(image, url) {
    const waiting = inFlight.get(url);
    if (waiting !== undefined) {
        waiting.push(image);
        return;
    }
    const images = [image];
    inFlight.set(url, images);
    native.fs.loadFileWithSrc(url, {
        onSuccess(path) {
            inFlight.delete(url);
            for (const waiter of images)
                waiter.nativeImage.loadByPath(path);
        },
        onError(error) {
            inFlight.delete(url);
            console.error('Downloading ' + url + ' FAILED. error: ' + error);
            later(() => {
                for (const waiter of images)
                    dispatchNew(waiter, 'error');
            });
        },
    }, false);
}

// The environment's image (its native image, load and error events, size) with the adapter's
// way of resolving a source.
class WxImage extends Image {
    get src() { return sources.get(this); }
    set src(value) {
        sources.set(this, value);
        if (typeof value !== 'string')
            return;
        this.complete = false;
        if (value.includes('base64,'))
            this.nativeImage.loadByBase64(value);
        else
            loadShared(this, value);
    }
}
makeReadOnly(WxImage.prototype, ['addEventListener', 'removeEventListener']);

export function createImage() {
    return new WxImage();
}
