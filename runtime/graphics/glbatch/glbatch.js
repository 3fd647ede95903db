// Batch mode (velmo_native.nativeGLBatch): the WebGL and 2D drawing methods write commands into
// one word buffer instead of calling the natives one by one, and the buffer goes to the native
// executor in one call: at the end of every tick and of every script turn, when a command does
// not fit, and before every call that needs an answer or hands data to the native side. WebGL objects are then plain
// wrappers {batchObject, batchId} of the runtime's batch objects, and uniform locations {id} with
// GL's own location. Without batch mode nothing here is installed.
//
// The command tables are the executor's (runtime/graphics/glbatch/GLBatchExecutor.cpp), written
// out by the build as generated:glbatchCommands.js: per method, its opcode and its argument
// kinds, from which the method is made. Kinds: u a word (ToUint32), f a float, b a flag (1 or 0),
// o an object's batch id (0 for null), d an object's batch id (a null argument throws), l a
// uniform location's id (a null location throws), s a string (always last); and in the methods
// written by hand, v a vector of n floats (or words: w), m a matrix, n a new batch object, i an
// image id.

import { native } from '../../engine/builtin/scripts/env/native.js';
import { setFrameEndFlush } from '../../engine/builtin/scripts/env/animationFrame.js';
import { WEBGL_COMMANDS, WEBGL_SPECIAL_COMMANDS, CANVAS2D_COMMANDS } from 'generated:glbatchCommands.js';

// Kept while the module loads: the mini-game adapter takes the global Function from the game
// before it installs the batch methods this writer makes from text.
const FunctionConstructor = Function;

const CAPACITY = 80000;
const SELECT_CONTEXT = 4001;
const CANVAS_TYPE_MARKER = 1;
const GROUP = 50;

// Methods that flush and then call what the prototype had: they answer, or hand data over.
const WEBGL_FLUSHING = [
    'checkFramebufferStatus', 'compressedTexImage2D', 'compressedTexSubImage2D', 'finish', 'flush',
    'getBufferParameter', 'getContextAttributes', 'getError', 'getExtension',
    'getFramebufferAttachmentParameter', 'getParameter', 'getRenderbufferParameter',
    'getShaderPrecisionFormat', 'getSupportedExtensions', 'getTexParameter', 'getVertexAttrib',
    'getVertexAttribOffset', 'isContextLost', 'isEnabled', 'readPixels', 'toTempFilePathSync',
];
const CANVAS2D_FLUSHING = [
    'nativeGetTextWidth', 'nativeGetImageData', 'nativePutImageData', 'toTempFilePathSync',
    'nativeDrawCanvas', 'nativeSetComposite',
];

// ---- The module's state ------------------------------------------------------------------------

let batch = null;
let buffer = null;
let words = null;
let floats = null;
let bytes = null;
// Words written since the last flush, and the context selected by the last 4001 written since
// (-1 right after a flush) with its script object: the methods compare the object, which costs
// no property read of a native object on every call.
const S = { count: 0, last: -1, context: null, uploadNeedsFlush: false, pool: [] };
// The buffer object bound to each (context, target) by bindBuffer.
const boundBuffers = new Map();
// Scripts get a plain object for each WebGL context, made on the class's prototype: the engine
// caches reads of its methods and constants (a few ns), where every read through the runtime's
// native object costs tens, and the writer's methods never need the native. Whatever reaches the
// native takes it from here; any other object is its own native.
const nativeContexts = new WeakMap();

function nativeOf(context) {
    const found = nativeContexts.get(context);
    return found === undefined ? context : found;
}

export function flushBatch() {
    batch.nativeFlushCmd(buffer, S.count);
    S.count = 0;
    S.last = -1;
    S.context = null;
}

// The context's id in the batch, taken on first use for a context made before batch mode knew
// it (getContext sets it).
function contextId(context) {
    let nid = context.nid;
    if (nid === undefined) {
        nid = batch.getContextBatchId(nativeOf(context));
        context.nid = nid;
    }
    return nid;
}

function selectContext(context) {
    const nid = contextId(context);
    if (nid !== S.last) {
        if (CAPACITY - S.count < 2)
            flushBatch();
        words[S.count] = SELECT_CONTEXT;
        words[S.count + 1] = nid;
        S.count += 2;
        S.last = nid;
    }
    S.context = context;
}

// Flushes with the context selected, so the batch's queries answer for it.
function flushFor(context) {
    selectContext(context);
    flushBatch();
}

// getContext's hook: the object scripts get for a new native context. In batch mode it carries
// its id in the batch, and a WebGL context is the plain object in its place.
export function batchContext(context) {
    if (batch === null)
        return context;
    const nid = contextId(context);
    const WebGL = native.WebGLRenderingContext;
    if (!WebGL || !(context instanceof WebGL))
        return context;
    const plain = Object.create(Object.getPrototypeOf(context));
    nativeContexts.set(plain, context);
    plain.nid = nid;
    return plain;
}

function takeBatchObject() {
    if (S.pool.length === 0)
        S.pool = batch.nativeCreateBatchObj(GROUP);
    const batchId = S.pool.pop();
    const batchObject = S.pool.pop();
    return { batchObject, batchId };
}

// ---- Strings -----------------------------------------------------------------------------------

// The UTF-8 length of the text up to its first U+0000. A lone surrogate is dropped, as the
// direct calls' string conversion drops it, so both modes draw and measure the same text.
function utf8Length(text) {
    let n = 0;
    for (let i = 0; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c === 0)
            break;
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            const d = text.charCodeAt(i + 1);
            if (c <= 0xDBFF && d >= 0xDC00 && d <= 0xDFFF) {
                n += 4;
                i++;
            }
        } else {
            n += 3;
        }
    }
    return n;
}

export function stringWordCount(text) {
    return (utf8Length(text) + 4) >>> 2;
}

// Writes the text's bytes and a 0 byte at word `word` of `into` (the buffer's bytes, at
// S.count, by default); returns the words used. The padding after the 0 byte keeps what the
// buffer held.
function writeString(text, into = bytes, word = S.count) {
    let at = word * 4;
    const start = at;
    for (let i = 0; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c === 0)
            break;
        if (c < 0x80) {
            into[at++] = c;
        } else if (c < 0x800) {
            into[at++] = 0xC0 | (c >> 6);
            into[at++] = 0x80 | (c & 63);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            const d = text.charCodeAt(i + 1);
            if (c <= 0xDBFF && d >= 0xDC00 && d <= 0xDFFF) {
                const p = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                into[at++] = 0xF0 | (p >> 18);
                into[at++] = 0x80 | ((p >> 12) & 63);
                into[at++] = 0x80 | ((p >> 6) & 63);
                into[at++] = 0x80 | (p & 63);
                i++;
            }
        } else {
            into[at++] = 0xE0 | (c >> 12);
            into[at++] = 0x80 | ((c >> 6) & 63);
            into[at++] = 0x80 | (c & 63);
        }
    }
    into[at] = 0;
    return ((at - start) + 4) >>> 2;
}

// ---- Generated methods -------------------------------------------------------------------------

const STORE = {
    u: (w, a) => `W[c + ${w}] = ${a};`,
    f: (w, a) => `F[c + ${w}] = ${a};`,
    b: (w, a) => `W[c + ${w}] = ${a} ? 1 : 0;`,
    o: (w, a) => `W[c + ${w}] = ${a} == null ? 0 : ${a}.batchId;`,
    d: (w, a) => `W[c + ${w}] = ${a}.batchId;`,
    l: (w, a) => `W[c + ${w}] = ${a}.id;`,
};

// A method that selects its context, makes room for its words and writes them.
function makeCommand(opcode, kinds, after) {
    const args = [];
    const body = [];
    for (let k = 0; k < kinds.length; k++) {
        args.push('a' + k);
        body.push(STORE[kinds[k]](k + 1, 'a' + k));
    }
    const length = kinds.length + 1;
    const source =
        `return function (${args.join(', ')}) {\n` +
        `  if (this !== S.context) select(this);\n` +
        `  if (S.count + ${length} > ${CAPACITY}) flush();\n` +
        `  const c = S.count;\n` +
        `  W[c] = ${opcode};\n  ${body.join('\n  ')}\n` +
        `  S.count = c + ${length};\n` +
        (after ? `  ${after}\n` : '') +
        `};`;
    return new FunctionConstructor('S', 'W', 'F', 'select', 'flush', source)(S, words, floats,
        selectContext, flushBatch);
}

// Room for `length` words after selecting the context; answers where they go.
function reserve(context, length) {
    if (context !== S.context)
        selectContext(context);
    if (S.count + length > CAPACITY)
        flushBatch();
    const c = S.count;
    S.count = c + length;
    return c;
}

function installGenerated(proto, table) {
    for (const name of Object.keys(table)) {
        const [opcode, kinds] = table[name];
        proto[name] = makeCommand(opcode, kinds, null);
    }
}

function installFlushing(proto, names) {
    for (const name of names) {
        const previous = proto[name];
        if (typeof previous !== 'function')
            continue;
        proto[name] = function (...args) {
            flushBatch();
            return previous.apply(nativeOf(this), args);
        };
    }
}

// ---- WebGL -------------------------------------------------------------------------------------

function boundKey(nid, target) {
    return nid * 0x10000 + (target & 0xFFFF);
}

function installWebGLMethods(proto) {
    // The prototype's functions before the writer's: what the writer hands to the native calls
    // them, and those it leaves are forwarded at the end.
    const direct = {};
    for (const name of Object.getOwnPropertyNames(proto)) {
        const value = Object.getOwnPropertyDescriptor(proto, name).value;
        if (typeof value === 'function')
            direct[name] = value;
    }

    installGenerated(proto, WEBGL_COMMANDS);
    // A draw leaves vertex uploads waiting on the commands before them.
    proto.drawArrays = makeCommand(33, 'uuu', 'S.uploadNeedsFlush = true;');
    proto.drawElements = makeCommand(34, 'uuuu', 'S.uploadNeedsFlush = true;');

    // One vector in the stream; any other length (several vectors: vec4[4] uniforms, bone
    // matrices) goes to the native with the location as direct calls give it (GL's + 1).
    for (const [name, [opcode, kinds]] of Object.entries(WEBGL_SPECIAL_COMMANDS)) {
        if (!name.startsWith('uniform'))
            continue;
        const size = kinds.length - (name.startsWith('uniformMatrix') ? 2 : 1);
        const isMatrix = name.startsWith('uniformMatrix');
        const isInt = kinds.endsWith('w');
        const native = direct[name];
        proto[name] = isMatrix ?
            function (location, transpose, data) {
                const id = location.id;
                if (data.length < size)
                    return;
                if (data.length > size) {
                    flushBatch();
                    native.call(nativeOf(this), id + 1, transpose, data);
                    return;
                }
                const c = reserve(this, size + 3);
                words[c] = opcode;
                words[c + 1] = id;
                words[c + 2] = transpose ? 1 : 0;
                for (let k = 0; k < size; k++)
                    floats[c + 3 + k] = data[k];
            } :
            function (location, data) {
                const id = location.id;
                if (data.length !== size) {
                    flushBatch();
                    native.call(nativeOf(this), id + 1, data);
                    return;
                }
                const c = reserve(this, size + 2);
                words[c] = opcode;
                words[c + 1] = id;
                const view = isInt ? words : floats;
                for (let k = 0; k < size; k++)
                    view[c + 2 + k] = data[k];
            };
    }
    for (let size = 1; size <= 4; size++) {
        const opcode = 79 + 2 * size;
        proto['vertexAttrib' + size + 'fv'] = function (index, data) {
            if (!data || data.length < size)
                return;
            const c = reserve(this, size + 2);
            words[c] = opcode;
            words[c + 1] = index;
            for (let k = 0; k < size; k++)
                floats[c + 2 + k] = data[k];
        };
    }

    const bindBuffer = makeCommand(3, 'uo', null);
    proto.bindBuffer = function (target, object) {
        bindBuffer.call(this, target, object);
        boundBuffers.set(boundKey(this.nid, target), object == null ? null : object.batchObject);
    };
    proto.bindFramebuffer = makeCommand(4, 'uo', null);
    proto.bindRenderbuffer = makeCommand(5, 'uo', null);
    proto.bindTexture = makeCommand(6, 'uo', null);

    const creates = [['createBuffer', 90], ['createFramebuffer', 91], ['createProgram', 92],
        ['createRenderbuffer', 93], ['createTexture', 95]];
    for (const [name, opcode] of creates) {
        proto[name] = function () {
            const object = takeBatchObject();
            const c = reserve(this, 2);
            words[c] = opcode;
            words[c + 1] = object.batchId;
            if (opcode === 90)
                S.uploadNeedsFlush = true;
            return object;
        };
    }
    proto.createShader = function (type) {
        const object = takeBatchObject();
        const c = reserve(this, 3);
        words[c] = 94;
        words[c + 1] = object.batchId;
        words[c + 2] = type;
        return object;
    };

    // A name too long for the whole buffer goes after a flush in a stream of its own, which the
    // executor binds as any other: the direct binding takes a WebGL program, not a batch object.
    proto.bindAttribLocation = function (program, index, name) {
        name = String(name);
        const length = 3 + stringWordCount(name);
        if (length > CAPACITY) {
            flushBatch();
            const alone = new Uint32Array(2 + length);
            alone.set([SELECT_CONTEXT, contextId(this), 98, program == null ? 0 : program.batchId,
                index]);
            writeString(name, new Uint8Array(alone.buffer), 5);
            batch.nativeFlushCmd(alone, alone.length);
            return;
        }
        const c = reserve(this, length);
        words[c] = 98;
        words[c + 1] = program == null ? 0 : program.batchId;
        words[c + 2] = index;
        S.count = c + 3;
        S.count += writeString(name);
    };

    // With no draw or buffer creation waiting, the upload binds the buffer natively instead of
    // flushing: the commands still in the buffer do not touch what it uploads.
    for (const name of ['bufferData', 'bufferSubData']) {
        const native = direct[name];
        proto[name] = function (target, ...rest) {
            if (S.uploadNeedsFlush) {
                flushBatch();
                S.uploadNeedsFlush = false;
            } else {
                const bound = boundBuffers.get(boundKey(contextId(this), target));
                batch.bindBuffer(contextId(this), target, bound === undefined ? null : bound);
            }
            return native.call(nativeOf(this), target, ...rest);
        };
    }

    const imageId = (source) => source == null ? 0 :
        source.nativeId !== undefined ? source.nativeId :
        source.nativeImage ? source.nativeImage.imageId : 0;
    const isCanvasSource = (source) => source !== null && typeof source === 'object' &&
        source.nativeTypeMarker === CANVAS_TYPE_MARKER;
    // The image form (sourceCount arguments) is a command with the image's id; a canvas source
    // and the 9-argument data form go to the native after a flush.
    const imageUpload = (name, opcode, sourceCount) => function (...args) {
        if (args.length === sourceCount) {
            const source = args[sourceCount - 1];
            if (isCanvasSource(source)) {
                flushBatch();
                return direct[name + '_canvas'].apply(nativeOf(this), args);
            }
            const c = reserve(this, sourceCount + 1);
            words[c] = opcode;
            for (let k = 0; k < sourceCount - 1; k++)
                words[c + 1 + k] = args[k];
            words[c + sourceCount] = imageId(source);
            return;
        }
        if (args.length === 9) {
            flushBatch();
            return direct[name].apply(nativeOf(this), args);
        }
        console.error(name + ' numargs = ' + args.length);
    };
    proto.texImage2D = imageUpload('texImage2D', 96, 6);
    proto.texSubImage2D = imageUpload('texSubImage2D', 97, 7);

    installFlushing(proto, WEBGL_FLUSHING);

    // Answered by the batch object, after a flush with this context selected.
    const ofProgram = ['getActiveAttrib', 'getActiveUniform', 'getAttachedShaders',
        'getAttribLocation', 'getProgramInfoLog', 'getProgramParameter'];
    for (const name of ofProgram) {
        proto[name] = function (program, ...rest) {
            flushFor(this);
            return program == null ? null : batch[name](program.batchObject, ...rest);
        };
    }
    for (const name of ['getShaderInfoLog', 'getShaderParameter', 'getShaderSource', 'getUniform']) {
        proto[name] = function (object, ...rest) {
            if (object == null)
                return null;
            flushFor(this);
            return batch[name](object.batchObject, ...rest);
        };
    }
    proto.getUniformLocation = function (program, name) {
        if (program == null)
            return null;
        flushFor(this);
        const id = batch.getUniformLocation(program.batchObject, name);
        return id === -1 ? null : { id };
    };
    for (const name of ['isBuffer', 'isFramebuffer', 'isProgram', 'isRenderbuffer', 'isShader',
        'isTexture']) {
        proto[name] = function (object) {
            if (object == null)
                return false;
            flushFor(this);
            return batch[name](object.batchObject);
        };
    }
    proto.shaderSource = function (shader, source) {
        flushFor(this);
        if (shader != null)
            batch.shaderSource(shader.batchObject, source);
    };

    // The natives left as they were (the canvas upload forms) run on the context's native, and
    // the plain objects name their class as the native ones do.
    for (const name of Object.getOwnPropertyNames(proto)) {
        const value = Object.getOwnPropertyDescriptor(proto, name).value;
        if (typeof value === 'function' && name !== 'constructor' && value === direct[name]) {
            proto[name] = function (...args) {
                return value.apply(nativeOf(this), args);
            };
        }
    }
    Object.defineProperty(proto, Symbol.toStringTag,
        { value: 'WebGLRenderingContext', configurable: true });
}

// ---- 2D ----------------------------------------------------------------------------------------

// What the 2D part puts around the commands that replace its functions (see canvas2d.js).
let canvas2dCommandsHook = null;

export function setCanvas2dCommandsHook(hook) {
    canvas2dCommandsHook = hook;
}

function installCanvas2dMethods(proto) {
    const direct = {};
    for (const name of ['nativeSetFillStyle', 'nativeSetStrokeStyle', 'fillText', 'strokeText',
        'nativeSetFontPath', 'nativeSetTextBaseline', 'nativeSetTextAlign'])
        direct[name] = proto[name];

    installGenerated(proto, CANVAS2D_COMMANDS);
    if (canvas2dCommandsHook)
        canvas2dCommandsHook(proto);

    const style = (opcode, native) => function (...args) {
        if (args.length >= 2) {
            flushBatch();
            return native.apply(this, args);
        }
        const c = reserve(this, 2);
        words[c] = opcode;
        words[c + 1] = args[0];
    };
    proto.nativeSetFillStyle = style(3029, direct.nativeSetFillStyle);
    proto.nativeSetStrokeStyle = style(3032, direct.nativeSetStrokeStyle);

    // A string command too long for the whole buffer goes to the native after a flush.
    const stringCommand = (opcode, name) => function (text) {
        text = String(text);
        const length = 1 + stringWordCount(text);
        if (length > CAPACITY) {
            flushBatch();
            return direct[name].call(this, text);
        }
        const c = reserve(this, length);
        words[c] = opcode;
        S.count = c + 1;
        S.count += writeString(text);
    };
    proto.nativeSetFontPath = stringCommand(3022, 'nativeSetFontPath');
    proto.nativeSetTextBaseline = stringCommand(3024, 'nativeSetTextBaseline');
    proto.nativeSetTextAlign = stringCommand(3025, 'nativeSetTextAlign');

    const textCommand = (opcode, name) => function (text, x, y) {
        text = String(text);
        const length = 3 + stringWordCount(text);
        if (length > CAPACITY) {
            flushBatch();
            return direct[name].call(this, text, x, y);
        }
        const c = reserve(this, length);
        words[c] = opcode;
        floats[c + 1] = x;
        floats[c + 2] = y;
        S.count = c + 3;
        S.count += writeString(text);
    };
    proto.fillText = textCommand(3039, 'fillText');
    proto.strokeText = textCommand(3038, 'strokeText');

    proto.nativeDrawImage = function (image, ...rest) {
        const n = rest.length + 1;
        if (n !== 3 && n !== 5 && n !== 9)
            return;
        const c = reserve(this, n + 2);
        words[c] = 3027;
        words[c + 1] = n;
        words[c + 2] = image == null ? 0 : image.imageId;
        for (let k = 0; k < n - 1; k++)
            floats[c + 3 + k] = rest[k];
    };

    installFlushing(proto, CANVAS2D_FLUSHING);
}

// ---- Set-up ------------------------------------------------------------------------------------

// Runs once when the browser environment loads, after the WebGL and 2D parts.
export function installGLBatch() {
    if (native.nativeGLBatch !== true || !native.GLBatch)
        return;
    batch = new native.GLBatch();
    buffer = new ArrayBuffer(4 * CAPACITY);
    words = new Uint32Array(buffer);
    floats = new Float32Array(buffer);
    bytes = new Uint8Array(buffer);

    const WebGL = native.WebGLRenderingContext;
    if (WebGL && WebGL.prototype)
        installWebGLMethods(WebGL.prototype);
    const Context2d = native.CanvasRenderingContext2D;
    if (Context2d && Context2d.prototype)
        installCanvas2dMethods(Context2d.prototype);

    // Reading a canvas back sees everything drawn before.
    const Canvas = native.HTMLCanvasElement;
    if (Canvas && Canvas.prototype)
        installFlushing(Canvas.prototype, ['toDataURL', 'toTempFilePathSync']);

    setFrameEndFlush(flushBatch);
    // The runtime's call as each script turn ends: what the turn recorded goes to the contexts.
    native.flushGLBatch = function () {
        if (S.count > 0)
            flushBatch();
    };
    // For the runtime's own script tests: the batch, the counters and the words written.
    native.glbatchForTests = { batch, state: S, words, floats, flush: flushBatch, nativeOf };
}
