// The 2D canvas part of the browser environment: the canvas element's getContext and its other
// methods, the runtime's CanvasRenderingContext2D class dressed up with the usual properties
// (fillStyle, font, globalAlpha ...), CSS colour parsing, gradients, image data, and the window's
// Image and ImageData. The properties keep their values per context in a WeakMap and send them
// to the native context by the rules below; in batch mode the glbatch writer replaces the
// drawing functions after this runs, and the properties call whatever the prototype then holds.

import { native, window } from '../../engine/builtin/scripts/env/native.js';
import { dispatchNew, eventTargetMethods } from '../../engine/builtin/scripts/env/events.js';
import { replaceFrameworkFpsDisplay } from '../../engine/builtin/scripts/env/fpsDisplay.js';
import { batchContext, setCanvas2dCommandsHook } from '../glbatch/glbatch.js';

const CANVAS_TYPE_MARKER = 1;
const KIND_2D = 0;
const KIND_WEBGL = 1;
const WHITE = 0xFFFFFFFF;

export function isCanvas(value) {
    return !!value && value.nativeTypeMarker === CANVAS_TYPE_MARKER;
}

// ---- Colours ---------------------------------------------------------------------------------

const NAMED_COLOURS = {
    aqua: 0x00FFFFFF, black: 0x000000FF, blue: 0x0000FFFF, fuchsia: 0xFF00FFFF,
    gray: 0x808080FF, green: 0x008000FF, lime: 0x00FF00FF, maroon: 0x800000FF,
    navy: 0x000080FF, olive: 0x808000FF, orange: 0xFFA500FF, purple: 0x800080FF,
    red: 0xFF0000FF, silver: 0xC0C0C0FF, teal: 0x008080FF, white: 0xFFFFFFFF,
    yellow: 0xFFFF00FF, magenta: 0xFF00FFFF,
};

function clamp(value, low, high) {
    return Math.min(Math.max(value, low), high);
}

function pack(r, g, b, a) {
    return (((r & 255) << 24) | ((g & 255) << 16) | ((b & 255) << 8) | (a & 255)) >>> 0;
}

function parseAlpha(text) {
    return Math.floor(clamp(parseFloat(text), 0, 1) * 255);
}

function hexColour(digits) {
    if (!/^[0-9a-f]+$/.test(digits))
        return undefined;
    if (digits.length === 3 || digits.length === 4)
        digits = digits.split('').map((d) => d + d).join('');
    if (digits.length === 6)
        return (parseInt(digits, 16) * 256 + 255) >>> 0;
    if (digits.length === 8)
        return parseInt(digits, 16) >>> 0;
    return undefined;
}

function percent(text) {
    if (!text.endsWith('%'))
        throw new Error('wrong format');
    return clamp(parseFloat(text), 0, 100) / 100;
}

function hueToChannel(m1, m2, h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
    if (h * 2 < 1) return m2;
    if (h * 3 < 2) return m1 + (m2 - m1) * (2 / 3 - h) * 6;
    return m1;
}

function functionArgs(text, name) {
    return text.slice(name.length).replace(/\s/g, '').replace(')', '').split(',');
}

// A CSS colour as 0xRRGGBBAA; opaque white, with a warning, when it cannot be read.
export function parseColorString(text) {
    try {
        if (typeof text === 'string') {
            const s = text.toLowerCase().trim();
            let value;
            if (s.startsWith('#')) {
                value = hexColour(s.slice(1));
            } else if (s.startsWith('rgb(') || s.startsWith('rgba(')) {
                const alpha = s.startsWith('rgba(');
                const parts = functionArgs(s, alpha ? 'rgba(' : 'rgb(');
                const c = parts.slice(0, 3).map((p) => clamp(parseFloat(p), 0, 255) | 0);
                if (c.every((n) => !isNaN(n)))
                    value = pack(c[0], c[1], c[2], alpha ? parseAlpha(parts[3]) : 255);
            } else if (s.startsWith('hsl(') || s.startsWith('hsla(')) {
                const alpha = s.startsWith('hsla(');
                const parts = functionArgs(s, alpha ? 'hsla(' : 'hsl(');
                const h = clamp(parseFloat(parts[0]), 0, 360) / 360;
                const sat = percent(parts[1]);
                const l = percent(parts[2]);
                const m2 = l < 0.5 ? l * (1 + sat) : l + sat - l * sat;
                const m1 = 2 * l - m2;
                const channel = (x) => Math.floor(hueToChannel(m1, m2, x) * 255);
                value = pack(channel(h + 1 / 3), channel(h), channel(h - 1 / 3),
                    alpha ? parseAlpha(parts[3]) : 255);
            } else if (Object.prototype.hasOwnProperty.call(NAMED_COLOURS, s)) {
                value = NAMED_COLOURS[s];
            }
            if (value !== undefined && !isNaN(value))
                return value;
        }
    } catch (error) {
        console.error('parseColorString error: ', text, ' (', error.message, ')');
    }
    console.warn('parseColorString failed: (', text, ')');
    return WHITE;
}

// ---- Gradients -------------------------------------------------------------------------------

class CanvasGradient {
    constructor(kind, coordinates) {
        this.kind = kind;
        this.coordinates = coordinates;
        this.stops = [];
    }
    addColorStop(offset, colour) {
        this.stops.push({ offset: +offset, colour: parseColorString(colour) });
    }
}

// The buffer the native context reads: coordinates as f32, then per stop an f32 offset and a
// u32 colour.
function gradientBuffer(gradient) {
    const count = gradient.coordinates.length + 2 * gradient.stops.length;
    const buffer = new ArrayBuffer(4 * count);
    const floats = new Float32Array(buffer);
    const words = new Uint32Array(buffer);
    floats.set(gradient.coordinates);
    let i = gradient.coordinates.length;
    for (const stop of gradient.stops) {
        floats[i++] = stop.offset;
        words[i++] = stop.colour >>> 0;
    }
    return buffer;
}

// ---- The context -----------------------------------------------------------------------------

const COMPOSITE_CODES = {
    'source-over': 1, 'source-in': 2, 'source-out': 3, 'source-atop': 4,
    'destination-over': 5, 'destination-in': 6, 'destination-out': 7, 'destination-atop': 8,
    lighter: 9, copy: 10, xor: 11,
};
const LINE_CAPS = { round: 1, square: 2 };

const states = new WeakMap();
const fontMapping = {};

function stateOf(ctx) {
    let state = states.get(ctx);
    if (!state) {
        state = {
            fillStyle: '#000', font: '10px sans-serif', typeface: '', globalAlpha: 1,
            globalCompositeOperation: 'source-over', lineCap: 'butt', lineWidth: 1,
            textAlign: 'left', textBaseline: 'alphabetic', strokeStyle: '#000',
            shadowColor: 'rgba(0, 0, 0, 0)', shadowBlur: 0, shadowOffsetX: 0, shadowOffsetY: 0,
        };
        states.set(ctx, state);
    }
    return state;
}

function styleProperty(name, send) {
    return {
        get() { return stateOf(this)[name]; },
        set(value) {
            if (typeof value === 'string') {
                send.call(this, parseColorString(value));
            } else if (value instanceof CanvasGradient) {
                if (value.kind !== 0 && value.kind !== 1) {
                    console.error('unsupport gradient type');
                    return;
                }
                send.call(this, value.kind, gradientBuffer(value));
            } else if (value !== null && typeof value === 'object') {
                return;
            }
            stateOf(this)[name] = value;
        },
        configurable: true,
    };
}

// Sent and stored only when the value changes.
function changedProperty(name, sendName) {
    return {
        get() { return stateOf(this)[name]; },
        set(value) {
            const state = stateOf(this);
            if (state[name] === value)
                return;
            state[name] = value;
            this[sendName](value);
        },
        configurable: true,
    };
}

function setFont(ctx, text) {
    const state = stateOf(ctx);
    state.font = text;
    text = String(text);
    const pieces = text.split(',')[0].split(' ');
    let size = 10;
    let typeface;
    for (const piece of pieces) {
        const at = piece.indexOf('px');
        if (at >= 0) {
            size = parseFloat(piece.slice(0, at));
            typeface = text.slice(text.indexOf(piece) + piece.length + 1);
            break;
        }
    }
    if (!typeface)
        return;
    if (typeface !== state.typeface) {
        state.typeface = typeface;
        ctx.nativeSetFontPath(fontMapping[typeface] || typeface);
    }
    ctx.nativeSetFontInfo(size, text.includes('bold'), text.includes('italic'));
}

function toInt(value) {
    return value | 0;
}

function sizeOr(value, fallback) {
    const n = +value;
    return n === 0 || isNaN(n) ? fallback : n;
}

// save and restore keep the properties' values, the font and the shadow included, as the native
// context keeps its own: a style set between them reads as before once restored, and is sent
// again when set to the restored value.
const savedStates = new WeakMap();

function keepStateAcrossSaveAndRestore(proto) {
    const save = proto.save;
    const restore = proto.restore;
    if (typeof save !== 'function' || typeof restore !== 'function')
        return;
    proto.save = function (...args) {
        let stack = savedStates.get(this);
        if (!stack) {
            stack = [];
            savedStates.set(this, stack);
        }
        stack.push(Object.assign({}, stateOf(this)));
        return save.apply(this, args);
    };
    proto.restore = function (...args) {
        const stack = savedStates.get(this);
        if (stack && stack.length > 0)
            Object.assign(stateOf(this), stack.pop());
        return restore.apply(this, args);
    };
}

function makeImageData(width, height) {
    return { width, height, data: new Uint8ClampedArray(width * height * 4) };
}

function installContext() {
    const Context = native.CanvasRenderingContext2D;
    if (!Context || !Context.prototype)
        return;
    const proto = Context.prototype;

    Object.defineProperty(proto, 'fillStyle', styleProperty('fillStyle', function (...args) {
        this.nativeSetFillStyle(...args);
    }));
    Object.defineProperty(proto, 'strokeStyle', styleProperty('strokeStyle', function (...args) {
        this.nativeSetStrokeStyle(...args);
    }));
    Object.defineProperty(proto, 'lineWidth', {
        get() { return stateOf(this).lineWidth; },
        set(value) {
            if (!value)
                return;
            if (typeof value === 'string')
                value = Number(value);
            else if (Array.isArray(value))
                value = value[0];
            if (typeof value !== 'number' || !value || value < 0)
                return;
            this.nativeSetLineWidth(value);
            stateOf(this).lineWidth = value;
        },
        configurable: true,
    });
    Object.defineProperty(proto, 'lineCap', {
        get() { return stateOf(this).lineCap; },
        set(value) {
            this.nativeSetLineCap(LINE_CAPS[value] || 0);
            stateOf(this).lineCap = value;
        },
        configurable: true,
    });
    Object.defineProperty(proto, 'font', {
        get() { return stateOf(this).font; },
        set(value) { setFont(this, value); },
        configurable: true,
    });
    // Shadows are kept, read back, saved and restored, but not drawn.
    Object.defineProperty(proto, 'shadowColor', {
        get() { return stateOf(this).shadowColor; },
        set(value) {
            if (typeof value === 'string')
                stateOf(this).shadowColor = value;
        },
        configurable: true,
    });
    for (const name of ['shadowBlur', 'shadowOffsetX', 'shadowOffsetY']) {
        Object.defineProperty(proto, name, {
            get() { return stateOf(this)[name]; },
            set(value) {
                const n = +value;
                if (isFinite(n) && (name !== 'shadowBlur' || n >= 0))
                    stateOf(this)[name] = n;
            },
            configurable: true,
        });
    }
    Object.defineProperty(proto, 'textBaseline', changedProperty('textBaseline', 'nativeSetTextBaseline'));
    Object.defineProperty(proto, 'textAlign', changedProperty('textAlign', 'nativeSetTextAlign'));
    Object.defineProperty(proto, 'globalAlpha', changedProperty('globalAlpha', 'nativeSetGlobalAlpha'));
    Object.defineProperty(proto, 'globalCompositeOperation', {
        get() { return stateOf(this).globalCompositeOperation; },
        set(value) {
            const state = stateOf(this);
            const code = COMPOSITE_CODES[value];
            if (value === state.globalCompositeOperation || !code)
                return;
            state.globalCompositeOperation = value;
            this.nativeSetComposite(code);
        },
        configurable: true,
    });
    keepStateAcrossSaveAndRestore(proto);
    // Batch mode writes save and restore as commands: the kept values go on around them.
    setCanvas2dCommandsHook(keepStateAcrossSaveAndRestore);
    proto.imageSmoothingEnabled = true;
    proto.setLineDash = function setLineDash() {};
    proto.arc = function arc(x, y, r, start, end, anticlockwise) {
        this.nativeArc(x, y, r, start, end, anticlockwise || false);
    };
    proto.createLinearGradient = function (x0, y0, x1, y1) {
        return new CanvasGradient(0, [x0, y0, x1, y1]);
    };
    proto.createRadialGradient = function (x0, y0, r0, x1, y1, r1) {
        return new CanvasGradient(1, [x0, y0, r0, x1, y1, r1]);
    };
    proto.measureText = function measureText(text) {
        return { width: this.nativeGetTextWidth(text) };
    };
    proto.createImageData = function createImageData(w, h) {
        if (w !== null && typeof w === 'object')
            return makeImageData(+w.width || 1, +w.height || 1);
        return makeImageData(+w || 1, +h || 1);
    };
    proto.getImageData = function getImageData(x, y, w, h) {
        const data = new Uint8ClampedArray(w * h * 4);
        this.nativeGetImageData(x, y, w, h, data);
        return { width: w, height: h, data };
    };
    proto.putImageData = function putImageData(imageData, dx, dy, dirtyX, dirtyY, dirtyWidth,
        dirtyHeight) {
        if (!imageData || !imageData.data)
            return;
        const w = imageData.width, h = imageData.height;
        this.nativePutImageData(imageData.data, w, h, toInt(dx), toInt(dy), toInt(dirtyX),
            toInt(dirtyY), sizeOr(dirtyWidth, w), sizeOr(dirtyHeight, h));
    };
    proto.drawImage = function drawImage(source, ...rest) {
        if (!source)
            throw new Error('INVALID_STATE_ERR');
        const count = rest.length + 1;
        const formOk = count === 3 || count === 5 || count === 9;
        if (isCanvas(source)) {
            if (formOk)
                this.nativeDrawCanvas(source, ...rest);
            return;
        }
        if (source.nativeImage) {
            if (!formOk)
                throw new Error('ARGUMENTS_NUMBER_ERR');
            this.nativeDrawImage(source.nativeImage, ...rest);
        }
    };
    proto.getContextAttributes = function getContextAttributes() {
        return { alpha: true };
    };
    window.CanvasRenderingContext2D = Context;
}

// The display list lays text out natively: while it is active it learns the mapping too.
export function registerFontMapping(name, path) {
    if (native.nativeRenderActive)
        native.nrSetCustomFont(name, path);
    fontMapping[name] = path;
}

// ---- The canvas element ----------------------------------------------------------------------

let mainCanvas = null;

function contextKind(type) {
    if (type === '2d')
        return KIND_2D;
    if (type === 'webgl' || type === 'experimental-webgl')
        return KIND_WEBGL;
    return -1;
}

function attributeFlags(attributes) {
    if (attributes === null || typeof attributes !== 'object')
        return 7;
    return (attributes.alpha !== false ? 1 : 0) + (attributes.antialias !== false ? 2 : 0) +
        (attributes.depth !== false ? 4 : 0) + (attributes.stencil === true ? 8 : 0);
}

function isOfKind(context, kind) {
    const cls = kind === KIND_2D ? native.CanvasRenderingContext2D : native.WebGLRenderingContext;
    return !!cls && context instanceof cls;
}

const remembered = new WeakMap();

function getContext(type, attributes) {
    const kind = contextKind(type);
    if (kind < 0)
        return null;
    const existing = remembered.get(this);
    if (existing)
        return isOfKind(existing, kind) ? existing : null;
    const made = native.getContext(this, kind, attributeFlags(attributes));
    if (!made)
        return null;
    const context = batchContext(made);
    remembered.set(this, context);
    context.canvas = this;
    return context;
}

function toTempFilePathSync(options) {
    let x = 0, y = 0, width = this.width, height = this.height;
    let destWidth = width, destHeight = height, isJpeg = false, quality = 1;
    if (options && typeof options === 'object') {
        if (options.x) x = options.x;
        if (options.y) y = options.y;
        if (options.width) width = options.width;
        if (options.height) height = options.height;
        destWidth = width;
        destHeight = height;
        if (options.destWidth) destWidth = options.destWidth;
        if (options.destHeight) destHeight = options.destHeight;
        if (options.fileType === 'jpg') isJpeg = true;
        if (options.quality !== undefined) quality = options.quality;
        if (!(quality > 0 && quality <= 1)) quality = 1;
    }
    // The canvas's own context, whichever kind it is; asking for one here would make a 2D context
    // that bars the WebGL one the page asks for later.
    const context = remembered.get(this);
    if (!context) {
        console.warn('toTempFilePathSync: the canvas has no context, so nothing drawn to save');
        return '';
    }
    return context.toTempFilePathSync(x, y, width, height, destWidth, destHeight, isJpeg, quality);
}

// The main canvas's CSS transform on the screen: a quarter turn or a matrix; others are ignored.
function routeTransform(transform) {
    if (transform.startsWith('rotate(')) {
        let degrees = parseFloat(transform.slice(7, transform.indexOf('deg)')));
        if (degrees < 0)
            degrees += 360;
        if (degrees % 180 !== 0)
            native.setCanvasStyleTransform(0, 1, -1, 0, 0, 0);
    } else if (transform.startsWith('matrix')) {
        const inner = transform.slice(transform.indexOf('(') + 1, transform.indexOf(')'));
        native.setCanvasStyleTransform(...inner.split(',').map(parseFloat));
    }
}

// What the page set of the main canvas's style before it was added goes to the screen. The
// document's style object knows which of its values were set; any other object says so by
// having the property.
function routeStyle(canvas) {
    const style = canvas.style || {};
    if ('boxWidth' in style) {
        if (style.boxWidth > 0) native.setCanvasStyleWidth(style.boxWidth);
        if (style.boxHeight > 0) native.setCanvasStyleHeight(style.boxHeight);
        if (style.topValue !== null) native.setCanvasStyleTop(style.topValue);
        if (style.leftValue !== null) native.setCanvasStyleLeft(style.leftValue);
        routeTransform(style.transformText);
        return;
    }
    const number = (value) => parseFloat(value) || 0;
    if (style.width !== undefined) native.setCanvasStyleWidth(number(style.width));
    if (style.height !== undefined) native.setCanvasStyleHeight(number(style.height));
    if (style.top !== undefined) native.setCanvasStyleTop(number(style.top));
    if (style.left !== undefined) native.setCanvasStyleLeft(number(style.left));
    routeTransform(typeof style.transform === 'string' ? style.transform : '');
}

// From then on the main canvas's style reads its size from the screen and sends its changes there.
function hookStyle(canvas) {
    canvas.getStyleWidth = function getStyleWidth() { return native.getCanvasStyleWidth(); };
    canvas.getStyleHeight = function getStyleHeight() { return native.getCanvasStyleHeight(); };
    canvas.onWidthChanged = function onWidthChanged(value) { native.setCanvasStyleWidth(value); };
    canvas.onHeightChanged = function onHeightChanged(value) { native.setCanvasStyleHeight(value); };
    canvas.onLeftChanged = function onLeftChanged(value) { native.setCanvasStyleLeft(value); };
    canvas.onTopChanged = function onTopChanged(value) { native.setCanvasStyleTop(value); };
    canvas.onTransformChanged = routeTransform;
}

function installCanvasElement() {
    const Element = native.HTMLCanvasElement;
    if (!Element || !Element.prototype)
        return;
    const proto = Element.prototype;
    Object.defineProperty(proto, 'clientWidth', { get() { return this.width; }, configurable: true });
    Object.defineProperty(proto, 'clientHeight', { get() { return this.height; }, configurable: true });
    proto.nativeTypeMarker = CANVAS_TYPE_MARKER;
    proto.getContext = getContext;
    proto.toTempFilePathSync = toTempFilePathSync;
    // Once per canvas, whether the page made it or the document found it: glContext marks it
    // set up.
    proto.nativeDomInit = function nativeDomInit() {
        if (this.glContext !== undefined)
            return;
        Object.defineProperty(this, 'glContext', { value: null, writable: true, configurable: true });
        this.innerWidth = window.innerWidth;
        this.innerHeight = window.innerHeight;
    };
    proto.getBoundingClientRect = function getBoundingClientRect() {
        const left = native.getCanvasStyleLeft(), top = native.getCanvasStyleTop();
        const width = native.getCanvasStyleWidth(), height = native.getCanvasStyleHeight();
        return { x: left, y: top, width, height, top, left, bottom: 0, right: 0 };
    };
    proto.onAddToDocument = function onAddToDocument() {
        if (!markMainCanvas(this))
            return;
        replaceFrameworkFpsDisplay();
        routeStyle(this);
        hookStyle(this);
        const context = remembered.get(this);
        if (context && typeof context.drawToDrawingBuffer === 'function')
            context.drawToDrawingBuffer();
    };

    const nativeCreateCanvas = native.createCanvas;
    native.createCanvas = function createCanvas(main) {
        const canvas = nativeCreateCanvas.call(native, main);
        if (main && canvas)
            mainCanvas = canvas;
        return canvas;
    };
    // A context asked of the native API directly knows its canvas too, as the canvas's own
    // getContext sets it: WebGL's drawing buffer size is read from it.
    const nativeGetContext = native.getContext;
    native.getContext = function getContext(canvas, type, attributes) {
        const made = nativeGetContext.call(native, canvas, type, attributes);
        if (made && canvas && made.canvas === undefined)
            made.canvas = canvas;
        return made;
    };
    native.markMainCanvas = markMainCanvas;
}

function markMainCanvas(canvas) {
    if (mainCanvas)
        return false;
    mainCanvas = canvas;
    return true;
}

// ---- Images ----------------------------------------------------------------------------------

const downloads = new Map();  // url → { waiters, status }

function download(image, url) {
    const pending = downloads.get(url);
    if (pending) {
        pending.waiters.push(image);
        return;
    }
    const record = { waiters: [image], status: 0 };
    downloads.set(url, record);
    native.loadResource(url, {
        onHeader(headers, status) { record.status = status; },
        onSuccess(loadedUrl, path) {
            if (record.status !== 200) {
                this.onError(JSON.stringify({ url: loadedUrl, code: record.status }));
                return;
            }
            downloads.delete(url);
            for (const waiter of record.waiters)
                waiter.nativeImage.loadByPath(path);
        },
        onError(json) {
            let code;
            try {
                code = JSON.parse(json).code;
            } catch (error) {
                code = undefined;
            }
            console.error('Downloading ' + url + ' FAILED. errorCode: ' + code);
            downloads.delete(url);
            for (const waiter of record.waiters)
                dispatchNew(waiter, 'error');
        },
    });
}

const sources = new WeakMap();

export class Image {
    constructor() {
        this.complete = false;
        this.style = {};
        const nativeImage = new native.Image();
        this.nativeId = this.$nrImageId = nativeImage.imageId;
        const element = this;
        nativeImage.onload = function () {
            element.complete = true;
            dispatchNew(element, 'load');
        };
        nativeImage.onerror = function () { dispatchNew(element, 'error'); };
        this.nativeImage = nativeImage;
    }
    get src() { return sources.get(this); }
    set src(value) {
        if (!value)
            return;
        this.complete = false;
        sources.set(this, value);
        if (typeof value === 'string') {
            if (value.includes('base64,'))
                this.nativeImage.loadByBase64(value);
            else
                download(this, value);
        } else if (typeof value === 'object') {
            const velmo = window.velmo;
            if (!velmo || !velmo.Base64Util) {
                console.log('!!!load base64 unimplemented!!!');
                return;
            }
            this.nativeImage.loadByBase64('data:' + (value.type || 'image/png') + ';base64,' +
                velmo.Base64Util.encode(value.data));
        }
    }
    get width() { return this.nativeImage.width; }
    get height() { return this.nativeImage.height; }
    setAttribute() {}
}
Object.assign(Image.prototype, eventTargetMethods);

export function ImageData(width, height) {
    return makeImageData(width, height);
}

// Runs once when the browser environment loads.
export function installCanvas2d() {
    installContext();
    installCanvasElement();
    window.Image = Image;
    window.HTMLImageElement = Image;
    window.ImageData = ImageData;
    native.fontMapping = fontMapping;
    if (native.mode !== 1)
        offerFontMapping();
}

// The game framework makes the global `velmo` object after these scripts ran: whichever object it
// sets gets registerFontMapping. Until then `velmo` stays undefined, which the rest of the
// browser script reads as "no framework".
function offerFontMapping() {
    const held = Object.getOwnPropertyDescriptor(window, 'velmo');
    if (held && !held.configurable)
        return;
    let framework = window.velmo;
    const equip = (value) => {
        if ((value !== null && typeof value === 'object') || typeof value === 'function')
            value.registerFontMapping = registerFontMapping;
    };
    equip(framework);
    Object.defineProperty(window, 'velmo', {
        configurable: true,
        enumerable: true,
        get() { return framework; },
        set(value) {
            framework = value;
            equip(value);
        },
    });
}
