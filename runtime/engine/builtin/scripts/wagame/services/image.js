// createImage: images over the native Image class. A remote or package source is resolved to a
// local file through the file-system object once per URL while a load is in flight: every image
// that asks for the URL meanwhile waits for that one load and then loads the same path.

import { native } from '../../env/native.js';
import { dispatchNew, eventTargetMethods } from '../../env/events.js';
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

class WxImage {
    constructor() {
        this.complete = false;
        const nativeImage = new native.Image();
        const image = this;
        nativeImage.onload = function () {
            image.complete = true;
            dispatchNew(image, 'load');
        };
        nativeImage.onerror = function () { dispatchNew(image, 'error'); };
        // The canvas and WebGL draw an image through its native object.
        this.nativeImage = nativeImage;
        this.nativeId = nativeImage.imageId;
    }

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
    get width() { return this.nativeImage.width; }
    get height() { return this.nativeImage.height; }
}
WxImage.prototype.addEventListener = eventTargetMethods.addEventListener;
WxImage.prototype.removeEventListener = eventTargetMethods.removeEventListener;
makeReadOnly(WxImage.prototype, ['addEventListener', 'removeEventListener']);

export function createImage() {
    return new WxImage();
}
