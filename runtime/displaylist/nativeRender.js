// The display list's writer: the engine keeps its own scene graph and mirrors every change of
// it into one buffer of 32-bit words, handed to the runtime in one call (nrUpdate) before each
// frame and whenever the next command would not fit. Installed on velmo_native when the global
// `nativeRender` is true.
//
// Buffer: 800,000 words; word 0 the command count, word 1 the next free word; commands from word
// 2, each [number, target id, arguments...]. Strings are UTF-8 plus a NUL in floor(bytes / 4) + 1
// words; a 64-bit float starts at an even word (one zero word is put before it when needed).
//
// What the engine hands us, where the command words leave it open (our choice):
// - nodes and children: a NativeDisplayObject (its `id`) or a node id;
// - a texture: { $bitmapData, bitmapX, bitmapY, bitmapWidth, bitmapHeight, offsetX, offsetY,
//   textureWidth, textureHeight, sourceWidth, sourceHeight, rotated, scale9Grid }; a bitmap
//   data: an object whose `$id` is its NativeBitmapData's nativeId (or that handle itself), and
//   whose `source` is what it draws;
// - a scale-9 grid: { x, y, width, height };
// - text flow: [{ text, style: { textColor, strokeColor, size, stroke, bold, italic, underline,
//   fontFamily } }], style optional;
// - gradients: (type, colors, alphas, ratios, matrix { a, b, c, d, tx, ty });
// - filters: `type` "colorTransform", "blur", "glow" or "custom", `$id` their NativeFilter's id,
//   `$uniforms`, custom filters' `$vertexSrc` and `$fragmentSrc`; blur filters' `$blurX`,
//   `$blurY`, `blurXFilter`, `blurYFilter`.

import { native, window } from '../engine/builtin/scripts/env/native.js';

export const NATIVE_BUFFER_WORDS = 800000;

let buffer = null;
let i32 = null;
let f32 = null;
let u8 = null;
let f64 = null;
let next = 2;
let count = 0;
let initialised = false;
let started = false;
const moduleCallbacks = [];
const wrappedFilters = new Set();

function idOf(value) {
    if (value === null || value === undefined)
        return 0;
    if (typeof value === 'number')
        return value | 0;
    if (typeof value.id === 'number')
        return value.id | 0;
    if (typeof value.$id === 'number')
        return value.$id | 0;
    if (typeof value.nativeId === 'number')
        return value.nativeId | 0;
    return 0;
}

function initialise() {
    if (initialised)
        return;
    initialised = true;
    native.nativeRenderActive = true;
    native.nrInit();
    NativeDisplayObject.init();
}

// Makes room for a command of `words` words, flushing first when it would not fit.
function reserve(words) {
    if (NATIVE_BUFFER_WORDS < next + words)
        updateNativeRender();
}

function begin(command, id, words) {
    reserve(words);
    i32[next++] = command;
    i32[next++] = id;
}

function putInt(value) { i32[next++] = value; }
function putFloat(value) { f32[next++] = value; }
function putBool(value) { i32[next++] = value ? 1 : 0; }
// A list of 64-bit floats: the zero word that brings the first one to an even word comes only
// with a first one; an empty list has none, as the reader skips none.
function doublesWords(headerWords, count) {
    return headerWords + (count > 0 ? (next + headerWords) & 1 : 0) + 2 * count;
}
function putDoubles(values) {
    if (values.length > 0 && (next & 1))
        i32[next++] = 0;
    for (const value of values) {
        f64[next >> 1] = value;
        next += 2;
    }
}

// UTF-8 of the text up to its first U+0000; a valid surrogate pair is one 4-byte sequence, a
// lone surrogate is encoded as it stands (3 bytes).
export function utf8Bytes(text) {
    const bytes = [];
    for (let k = 0; k < text.length; k++) {
        let c = text.charCodeAt(k);
        if (c === 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < text.length) {
            const low = text.charCodeAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                k++;
            }
        }
        if (c < 0x80) {
            bytes.push(c);
        } else if (c < 0x800) {
            bytes.push(0xC0 | (c >> 6), 0x80 | (c & 63));
        } else if (c < 0x10000) {
            bytes.push(0xE0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
        } else {
            bytes.push(0xF0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
        }
    }
    return bytes;
}

function stringWords(bytes) { return (bytes.length >> 2) + 1; }

function putString(bytes) {
    const at = next * 4;
    for (let k = 0; k < bytes.length; k++)
        u8[at + k] = bytes[k];
    u8[at + bytes.length] = 0;
    next += stringWords(bytes);
}

function end() { count++; }

function floatCommand(command, id, value) {
    begin(command, id, 3);
    putFloat(value);
    end();
}
function intCommand(command, id, value) {
    begin(command, id, 3);
    putInt(value);
    end();
}
function boolCommand(command, id, value) {
    begin(command, id, 3);
    putBool(value);
    end();
}
function rectCommand(command, id, x, y, width, height) {
    begin(command, id, 6);
    putFloat(x); putFloat(y); putFloat(width); putFloat(height);
    end();
}
function floatsCommand(command, id, values) {
    const n = values ? values.length : 0;
    begin(command, id, n + 3);
    putInt(n);
    for (let k = 0; k < n; k++)
        putFloat(values[k]);
    end();
}

// Text properties (command 151): [151, id, L, key, payload of L words].
function textCommand(id, key, words, write) {
    begin(151, id, words + 4);
    putInt(words);
    putInt(key);
    write();
    end();
}
function textFloat(id, key, value) { textCommand(id, key, 1, () => putFloat(value)); }
function textInt(id, key, value) { textCommand(id, key, 1, () => putInt(value)); }
function textBool(id, key, value) { textCommand(id, key, 1, () => putBool(value)); }
function textString(id, key, text) {
    const bytes = utf8Bytes(text);
    textCommand(id, key, stringWords(bytes), () => putString(bytes));
}

const FILTER_TYPES = { colorTransform: 1, blur: 2, glow: 3, custom: 4 };
const TEXT_ALIGN = { left: 0, right: 1, center: 2, justify: 3, contentJustify: 4 };
const VERTICAL_ALIGN = { top: 0, bottom: 1, middle: 2, justify: 3, contentJustify: 4 };

function uniformValues(value) {
    if (typeof value === 'number' || typeof value === 'boolean')
        return [Number(value)];
    if (Array.isArray(value) || ArrayBuffer.isView(value))
        return Array.from(value, Number);
    if (value && typeof value === 'object') {
        const values = [];
        for (const axis of ['x', 'y', 'z', 'w']) {
            if (typeof value[axis] === 'number')
                values.push(value[axis]);
        }
        return values;
    }
    return [];
}

function writeUniform(filter, index, values) {
    begin(173, idOf(filter), doublesWords(4, values.length));
    putInt(index);
    putInt(values.length);
    putDoubles(values);
    end();
}

// Assigning a uniform of a custom filter (or one element of an array uniform) sends it at once.
function wrapUniforms(filter) {
    if (wrappedFilters.has(filter))
        return;
    wrappedFilters.add(filter);
    const store = filter.$uniforms;
    const keys = Object.keys(store);
    const accessors = {};
    keys.forEach((key, index) => {
        const current = store[key];
        if (Array.isArray(current)) {
            const proxy = new Proxy(current, {
                set(target, property, value) {
                    const changed = target[property] !== value;
                    target[property] = value;
                    if (changed && String(Number(property)) === property)
                        writeUniform(filter, index, uniformValues(target));
                    return true;
                },
            });
            Object.defineProperty(accessors, key, {
                enumerable: true,
                get: () => proxy,
                set: (value) => { store[key] = value; writeUniform(filter, index, uniformValues(value)); },
            });
        } else {
            Object.defineProperty(accessors, key, {
                enumerable: true,
                get: () => store[key],
                set: (value) => { store[key] = value; writeUniform(filter, index, uniformValues(value)); },
            });
        }
    });
    filter.uniforms = accessors;
}

function sourceOf(texture) {
    const data = texture && texture.$bitmapData;
    return data && data.source ? data : null;
}

function writeRegion(id, texture) {
    begin(167, id, 13);
    for (const name of ['bitmapX', 'bitmapY', 'bitmapWidth', 'bitmapHeight', 'offsetX', 'offsetY',
        'textureWidth', 'textureHeight', 'sourceWidth', 'sourceHeight'])
        putFloat(+texture[name] || 0);
    putBool(texture.rotated);
    end();
}

// Command 167 for the texture when it has a bitmap data with a source; the data's id or 0.
function regionAndData(id, texture) {
    const data = sourceOf(texture);
    if (!data)
        return 0;
    writeRegion(id, texture);
    return idOf(data);
}

export class NativeDisplayObject {
    constructor(type) {
        this.$obj = new native.NrNode(type);
        this.id = this.$obj.nativeId;
        this.$callbackMap = {};
    }

    static init() {
        buffer = new ArrayBuffer(NATIVE_BUFFER_WORDS * 4);
        i32 = new Int32Array(buffer);
        f32 = new Float32Array(buffer);
        u8 = new Uint8Array(buffer);
        f64 = new Float64Array(buffer);
        next = 2;
        count = 0;
    }

    static update() {
        if (!buffer || next === 2)
            return;
        i32[0] = count;
        i32[1] = next;
        next = 2;
        count = 0;
        native.nrUpdate(buffer);
    }

    // Children.
    removeChild(child) { intCommand(2, this.id, idOf(child)); }
    addChildAt(child, index) {
        begin(3, this.id, 4);
        putInt(idOf(child));
        putInt(index);
        end();
    }
    swapChild(index1, index2) {
        begin(4, this.id, 4);
        putInt(index1);
        putInt(index2);
        end();
    }
    setChildrenSortMode(mode) { intCommand(5, this.id, mode === 'increaseY' ? 1 : mode === 'decreaseY' ? 2 : 0); }

    // Properties.
    setX(value) { floatCommand(101, this.id, value); }
    setY(value) { floatCommand(102, this.id, value); }
    setRotation(value) { floatCommand(103, this.id, value); }
    setScaleX(value) { floatCommand(104, this.id, value); }
    setScaleY(value) { floatCommand(105, this.id, value); }
    setSkewX(value) { floatCommand(106, this.id, value); }
    setSkewY(value) { floatCommand(107, this.id, value); }
    setAlpha(value) { floatCommand(108, this.id, value); }
    setWidth(value) { floatCommand(114, this.id, value); }
    setHeight(value) { floatCommand(115, this.id, value); }
    setAnchorOffsetX(value) { floatCommand(116, this.id, value); }
    setAnchorOffsetY(value) { floatCommand(117, this.id, value); }
    setVisible(value) { boolCommand(118, this.id, value); }
    setScale9Grid(grid) {
        if (grid)
            rectCommand(124, this.id, grid.x, grid.y, grid.width, grid.height);
        else
            rectCommand(124, this.id, 0, 0, -1, -1);
    }
    setMatrix(a, b, c, d, tx, ty) {
        begin(125, this.id, 8);
        putFloat(a); putFloat(b); putFloat(c); putFloat(d); putFloat(tx); putFloat(ty);
        end();
    }
    setBlendMode(mode) { intCommand(126, this.id, mode); }
    setMaskRect(x, y, width, height) { rectCommand(127, this.id, x, y, width, height); }
    setScrollRect(x, y, width, height) { rectCommand(128, this.id, x, y, width, height); }
    setMask(mask) { intCommand(131, this.id, mask ? idOf(mask) : -1); }
    setFilters(filters) {
        const ids = [];
        for (const filter of filters || []) {
            if (filter && filter.type === 'blur') {
                if (filter.$blurX)
                    ids.push(idOf(filter.blurXFilter));
                if (filter.$blurY)
                    ids.push(idOf(filter.blurYFilter));
            } else {
                ids.push(idOf(filter));
            }
        }
        reserve(3 + 2 * (filters ? filters.length : 0));
        begin(134, this.id, ids.length + 3);
        putInt(ids.length);
        for (const id of ids)
            putInt(id);
        end();
    }
    setCacheAsBitmap(value) { boolCommand(135, this.id, value); }
    setIsTyping(value) { boolCommand(137, this.id, value); }
    setBitmapFillMode(mode) { intCommand(150, this.id, mode === 'repeat' ? 1 : mode === 'clip' ? 2 : 0); }
    setZIndex(value) { floatCommand(176, this.id, value); }
    sortChildren() {
        begin(177, this.id, 2);
        end();
    }
    setSortableChildren(value) { boolCommand(178, this.id, value); }
    setTint(value) { intCommand(179, this.id, value); }
    setSmoothing(value) { boolCommand(180, this.id, value); }

    // Pictures.
    setTexture(texture) {
        const dataId = regionAndData(this.id, texture);
        intCommand(168, this.id, dataId);
        if (dataId && texture.scale9Grid)
            this.setScale9Grid(texture.scale9Grid);
    }
    setBitmapDataToMesh(texture) { intCommand(169, this.id, regionAndData(this.id, texture)); }
    setBitmapDataToParticle(texture) { intCommand(170, this.id, regionAndData(this.id, texture)); }
    setDataToBitmapNode(texture, values) {
        const dataId = regionAndData(this.id, texture);
        const n = Math.floor((values ? values.length : 0) / 10);
        begin(171, this.id, 10 * n + 4);
        putInt(dataId);
        putInt(n);
        for (let k = 0; k < 10 * n; k++)
            putFloat(values[k]);
        end();
    }
    setDataToMesh(vertices, uvs, indices) {
        floatsCommand(144, this.id, vertices);
        floatsCommand(146, this.id, uvs);
        floatsCommand(145, this.id, indices);
    }

    // Text.
    setFontSize(value) { textFloat(this.id, 0, value); }
    setLineSpacing(value) { textInt(this.id, 1, value); }
    setTextColor(value) { textInt(this.id, 2, value); }
    setTextFieldWidth(value) { textFloat(this.id, 3, Number.isNaN(value) ? -1 : value); }
    setTextFieldHeight(value) { textFloat(this.id, 4, Number.isNaN(value) ? -1 : value); }
    setFontFamily(family) {
        if (family)
            textString(this.id, 7, String(family));
    }
    setTextAlign(value) { textInt(this.id, 8, TEXT_ALIGN[value] || 0); }
    setVerticalAlign(value) { textInt(this.id, 9, VERTICAL_ALIGN[value] || 0); }
    setText(value) { textString(this.id, 10, String(value)); }
    setBold(value) { textBool(this.id, 11, value); }
    setItalic(value) { textBool(this.id, 12, value); }
    setWordWrap(value) { textBool(this.id, 13, value); }
    setMaxChars(value) { textInt(this.id, 15, value); }
    setType(value) { textInt(this.id, 16, value === 'input' ? 1 : 0); }
    setStrokeColor(value) { textInt(this.id, 17, value); }
    setStroke(value) { textFloat(this.id, 18, value); }
    setScrollV(value) { textInt(this.id, 19, value); }
    setMultiline(value) { textBool(this.id, 21, value); }
    setBorder(value) { textBool(this.id, 22, value); }
    setBorderColor(value) { textInt(this.id, 23, value); }
    setBackground(value) { textBool(this.id, 24, value); }
    setBackgroundColor(value) { textInt(this.id, 25, value); }
    setInputType(value) { textInt(this.id, 26, value === 'tel' ? 1 : value === 'password' ? 2 : 0); }
    setTextFlow(flow) {
        const runs = (flow || []).map((element) => {
            const style = element.style;
            return {
                style,
                family: style ? utf8Bytes(style.fontFamily ? String(style.fontFamily) : '') : null,
                text: utf8Bytes(String(element.text)),
            };
        });
        let words = 1;
        for (const run of runs)
            words += 1 + (run.style ? 7 + stringWords(run.family) : 0) + stringWords(run.text);
        const absent = (value) => value === undefined || value === null;
        textCommand(this.id, 27, words, () => {
            putInt(runs.length);
            for (const run of runs) {
                const s = run.style;
                putInt(s ? 1 : 0);
                if (s) {
                    putInt(absent(s.textColor) ? -1 : s.textColor);
                    putInt(absent(s.strokeColor) ? -1 : s.strokeColor);
                    putFloat(absent(s.size) ? -1 : s.size);
                    putFloat(absent(s.stroke) ? -1 : s.stroke);
                    putInt(absent(s.bold) ? -1 : (s.bold ? 1 : 0));
                    putInt(absent(s.italic) ? -1 : (s.italic ? 1 : 0));
                    putBool(s.underline);
                    putString(run.family);
                }
                putString(run.text);
            }
        });
    }

    // Graphics.
    setBeginFill(colour, alpha) {
        begin(152, this.id, 4);
        putInt(colour);
        putFloat(alpha === undefined ? 1 : alpha);
        end();
    }
    setBeginGradientFill(type, colors, alphas, ratios, matrix) {
        const n = colors.length;
        const m = matrix || { a: 1, b: 0, c: 0, d: 1, tx: 0, ty: 0 };
        begin(153, this.id, 2 * n + 10);
        putInt(type === 'linear' ? 0 : 1);
        putInt(n);
        putFloat(m.a * 819.2); putFloat(m.b * 819.2); putFloat(m.c * 819.2); putFloat(m.d * 819.2);
        putFloat(m.tx); putFloat(m.ty);
        for (let k = 0; k < n; k++) {
            putFloat(ratios[k] / 255);
            putInt(((colors[k] & 0xFFFFFF) << 8) | ((255 * alphas[k]) & 255));
        }
        end();
    }
    setEndFill() {
        begin(154, this.id, 2);
        end();
    }
    setLineStyle(thickness, colour, alpha) {
        let width = typeof thickness === 'number' && thickness > 0 ? thickness | 0 : 0;
        // A hairline below one unit would truncate to no line at all.
        if (typeof thickness === 'number' && thickness > 0 && thickness < 1)
            width = 1;
        begin(155, this.id, 5);
        putInt(width);
        putInt(colour === undefined ? 0 : colour);
        putFloat(alpha === undefined ? 1 : alpha);
        end();
    }
    setDrawRect(x, y, width, height) { rectCommand(156, this.id, x, y, width, height); }
    setDrawRoundRect(x, y, width, height, ellipseWidth, ellipseHeight) {
        begin(157, this.id, 8);
        putFloat(x); putFloat(y); putFloat(width); putFloat(height); putFloat(ellipseWidth); putFloat(ellipseHeight);
        end();
    }
    setDrawCircle(x, y, radius) {
        begin(158, this.id, 5);
        putFloat(x); putFloat(y); putFloat(radius);
        end();
    }
    setDrawEllipse(x, y, width, height) { rectCommand(159, this.id, x, y, width, height); }
    setMoveTo(x, y) {
        begin(160, this.id, 4);
        putFloat(x); putFloat(y);
        end();
    }
    setLineTo(x, y) {
        begin(161, this.id, 4);
        putFloat(x); putFloat(y);
        end();
    }
    setCurveTo(controlX, controlY, anchorX, anchorY) { rectCommand(162, this.id, controlX, controlY, anchorX, anchorY); }
    setCubicCurveTo(c1x, c1y, c2x, c2y, anchorX, anchorY) {
        begin(163, this.id, 8);
        putFloat(c1x); putFloat(c1y); putFloat(c2x); putFloat(c2y); putFloat(anchorX); putFloat(anchorY);
        end();
    }
    setDrawArc(x, y, radius, startAngle, endAngle, anticlockwise) {
        begin(164, this.id, 8);
        putFloat(x); putFloat(y); putFloat(radius); putFloat(startAngle); putFloat(endAngle);
        putBool(anticlockwise);
        end();
    }
    setGraphicsClear() {
        begin(165, this.id, 2);
        end();
    }

    // Particles.
    setParticleConfig(config) { floatsCommand(901, this.id, config); }
    setStopToParticle(clear) { boolCommand(903, this.id, clear); }
    setStartToParticle(config) { floatsCommand(904, this.id, config); }
    addCallBack() {}
    setCustomData() {
        console.warn('粒子库版本过低，在原生渲染加速中不能播放，请升级粒子库版本');
    }

    // Static writers.
    static disposeTextData(node) {
        begin(149, idOf(node), 2);
        end();
    }
    static disposeGraphicData(node) {
        begin(148, idOf(node), 2);
        end();
    }
    static setValuesToNativeBitmapData(node, texture) { writeRegion(idOf(node), texture); }
    static setSourceToNativeBitmapData(bitmapData, source) {
        const id = idOf(bitmapData);
        if (!source) {
            begin(166, id, 3);
            putInt(-1);
            end();
            return;
        }
        if (source instanceof ArrayBuffer)
            return;
        let kind;
        let value;
        if (source.$nrImageId) {
            kind = 0;
            value = source.$nrImageId;
        } else if (source.$nrRenderTextureId) {
            kind = 1;
            value = source.$nrRenderTextureId;
        } else if (source.glInternalFormat) {
            // The bytes go straight to the handle: everything written before them applies first.
            updateNativeRender();
            const handle = bitmapData.$nativeBitmapData || bitmapData;
            handle.addCompressTextureData(source.byteArray, source.width, source.height, source.level | 0,
                source.glInternalFormat);
            return;
        } else if (source.$nativeBitmapData) {
            kind = 3;
            value = idOf(source.$nativeBitmapData);
        } else {
            // console.error is the runtime's one error path: the log, the board and the shell.
            console.error('-----bitmapData source error-----');
            return;
        }
        begin(166, id, 4);
        putInt(kind);
        putInt(value);
        end();
    }
    static disposeNativeBitmapData(bitmapData) {
        begin(172, idOf(bitmapData), 2);
        end();
    }
    static createFilter(filter) {
        filter.$obj = new native.NativeFilter();
        filter.$id = filter.$obj.nativeId;
    }
    static setFilterPadding(filter, top, bottom, left, right) { rectCommand(136, idOf(filter), top, bottom, left, right); }
    static setDataToFilter(filter) {
        const type = FILTER_TYPES[filter.type] || 0;
        const custom = type === 4;
        const uniforms = filter.$uniforms || {};
        const keys = Object.keys(uniforms);
        const vertex = utf8Bytes(custom ? String(filter.$vertexSrc || '') : '');
        const fragment = utf8Bytes(custom ? String(filter.$fragmentSrc || '') : '');
        const names = utf8Bytes(keys.map((key) => key + ' ').join(''));
        const id = idOf(filter);
        begin(174, id, 3 + stringWords(vertex) + stringWords(fragment) + stringWords(names));
        putInt(type);
        putString(vertex);
        putString(fragment);
        putString(names);
        end();
        const block = [];
        for (const key of keys) {
            const values = uniformValues(uniforms[key]);
            const value = uniforms[key];
            if (typeof value === 'number' || typeof value === 'boolean' || Array.isArray(value) ||
                ArrayBuffer.isView(value) || (value && typeof value === 'object')) {
                block.push(values.length, ...values);
            }
        }
        begin(175, id, doublesWords(3, block.length));
        putInt(block.length);
        putDoubles(block);
        end();
        if (custom)
            wrapUniforms(filter);
    }
}

export class NativeRenderSurface {
    constructor(webGLRenderBuffer, width, height, isRoot) {
        this.renderBuffer = webGLRenderBuffer;
        this.width = width || 1;
        this.height = height || 1;
        if (isRoot) {
            this.$nrRenderTextureId = 0;
        } else {
            this.$obj = new native.NativeRenderBuffer();
            this.$nrRenderTextureId = this.$obj.nativeId;
        }
    }
    resize(width, height) {
        this.width = width;
        this.height = height;
    }
}

export function updateNativeRender() {
    initialise();
    NativeDisplayObject.update();
}

export function initNativeRender() {
    if (started)
        return;
    started = true;
    initialise();
    const clock = () => (window.performance ? window.performance.now() : Date.now());
    let last = clock();
    for (const { fn, thisArg } of moduleCallbacks)
        fn.call(thisArg);
    const tick = () => {
        const now = clock();
        native.nrUpdateCallbackList(now - last);
        last = now;
        window.requestAnimationFrame(tick);
    };
    window.requestAnimationFrame(tick);
}

export function addModuleCallback(fn, thisArg) { moduleCallbacks.push({ fn, thisArg }); }

export function activateBuffer(renderBuffer) {
    if (renderBuffer) {
        const surface = renderBuffer.surface || renderBuffer;
        native.nrActiveBuffer(surface.$nrRenderTextureId | 0, renderBuffer.width | 0, renderBuffer.height | 0);
        return;
    }
    const root = window.rootWebGLBuffer;
    native.nrActiveBuffer(0, root ? root.width | 0 : 0, root ? root.height | 0 : 0);
}

export function installNativeRender() {
    native.NativeDisplayObject = NativeDisplayObject;
    native.NativeRenderSurface = NativeRenderSurface;
    native.nrCreateArmatureDisplay = () => new NativeDisplayObject(14);
    native.initNativeRender = initNativeRender;
    native.updateNativeRender = updateNativeRender;
    native.addModuleCallback = addModuleCallback;
    native.activateBuffer = activateBuffer;
    native.forHitTest = false;
    native.nativeRenderActive = false;
    native.nrABIVersion = 5;
    native.nrMinVelmoVersion = '5.2.14';
    native.nrParticleABIVersion = 1;
    if (native.NativeBitmapData && native.NativeBitmapData.prototype) {
        native.NativeBitmapData.prototype.$init = function $init() {
            this.$id = this.nativeId;
        };
    }
}
