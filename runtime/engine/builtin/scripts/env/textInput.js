// Input and text-area elements over the runtime's one native text box (velmo_native.textInput):
// focusing an element shows the box over the element's place on the screen, the box's edits come
// back as the element's value and "input" events. At most one element is focused; each showing
// of the box gets a new number, so a close the box reports late for an older showing is ignored.

import { native } from './native.js';
import { dispatchNew } from './events.js';
import { parentStyle, withStyle } from './style.js';

const KIND_INPUT = 1;
const KIND_TEXT_AREA = 2;
const NOTIFY_INPUT = 1;
const NOTIFY_CLOSED = 2;
const ALIGN_BOTTOM = 1;
const ALIGN_MIDDLE = 2;

let focused = null;
let boxCounter = 0;
const states = new WeakMap();  // element → { text, inputType, boxY, scaleY }

function stateOf(element) {
    let state = states.get(element);
    if (!state) {
        state = { text: '', inputType: 'text', boxY: 0, scaleY: 1 };
        states.set(element, state);
    }
    return state;
}

// The style's colour without its alpha: 0xRRGGBB.
function fontColour(style) {
    return (style.colorValue >>> 8) & 0xFFFFFF;
}

function notify(kind, value) {
    if (kind === NOTIFY_INPUT) {
        if (focused) {
            stateOf(focused).text = value;
            dispatchNew(focused, 'input', undefined, false);
        }
    } else if (kind === NOTIFY_CLOSED) {
        if (focused && value === boxCounter)
            focused.blur();
    }
}

// The native box, told where its notes go; null when the runtime has none.
function textBox() {
    const box = native.textInput;
    if (!box)
        return null;
    if (box.notify !== notify)
        box.notify = notify;
    return box;
}

// Moves y by the box's vertical alignment within the parent's height (the element's own
// without a parent).
function alignedY(style, y, h, scaleY) {
    const parent = parentStyle(style);
    const height = (parent ? parent.boxHeight : style.boxHeight) * scaleY;
    const type = style.verticalAlignType;
    if (type === ALIGN_MIDDLE)
        return y + (height - h) / 2;
    if (type === ALIGN_BOTTOM)
        return y + height - h;
    return y;
}

// The padding below the text: the third of four values, else the only one; 0 when unreadable.
function bottomPadding(style) {
    try {
        const parts = String(style.padding).split(' ');
        const n = Number((parts.length >= 3 ? parts[2] : parts[0]).replace('px', ''));
        return isNaN(n) ? 0 : n;
    } catch (error) {
        return 0;
    }
}

function wholeOrZero(value) {
    const n = parseInt(String(value).replace('px', ''), 10);
    return isNaN(n) ? 0 : n;
}

function define(proto, kind, verticalAlign) {
    proto.nativeDomInit = function nativeDomInit() {
        const state = stateOf(this);
        state.text = '';
        state.inputType = 'text';
        state.boxY = 0;
        state.scaleY = 1;
        const style = withStyle(this).style;
        style.textAlign = 'left';
        style.verticalAlign = verticalAlign;
        this.maxLength = -1;
    };
    Object.defineProperty(proto, 'value', {
        get() { return stateOf(this).text; },
        set(value) {
            stateOf(this).text = value;
            const box = focused === this ? textBox() : null;
            if (box)
                box.setText(value, fontColour(withStyle(this).style));
        },
        configurable: true,
    });
    Object.defineProperty(proto, 'type', {
        get() { return stateOf(this).inputType; },
        set(value) { stateOf(this).inputType = value; },
        configurable: true,
    });
    Object.defineProperty(proto, 'maxLength', {
        get() {
            const text = this.getAttribute('maxlength');
            return text === null ? -1 : parseInt(text, 10);
        },
        set(value) {
            if (value >= 0)
                this.setAttribute('maxlength', value);
        },
        configurable: true,
    });
    proto.focus = function focus() {
        if (focused)
            focused.blur();
        focused = this;
        const state = stateOf(this);
        const style = withStyle(this).style;
        const padding = bottomPadding(style);
        const point = { x: 0, y: 0, scaleX: 1, scaleY: 1 };
        style.accumulatePosition(point);
        const w = style.boxWidth * point.scaleX;
        const h = (style.boxHeight + padding) * point.scaleY;
        state.boxY = point.y;
        state.scaleY = point.scaleY;
        const y = alignedY(style, point.y, h, point.scaleY);
        const box = textBox();
        if (box) {
            box.show(kind, ++boxCounter, JSON.stringify({
                inputType: state.inputType,
                text: state.text,
                maxLength: this.maxLength,
                x: point.x,
                y,
                w,
                h,
                font_size: wholeOrZero(style.fontSize) * point.scaleX,
                font_color: fontColour(style),
                textAlign: style.textAlign,
                verticalAlign: style.verticalAlign,
            }));
        }
        dispatchNew(this, 'focus', undefined, false);
    };
    proto.blur = function blur() {
        if (focused !== this)
            return;
        focused = null;
        const box = textBox();
        if (box)
            box.hide();
        dispatchNew(this, 'blur', undefined, false);
    };
}

// The text area's box follows its height while it is shown.
function onTextAreaHeightChanged(height) {
    if (focused !== this)
        return;
    const state = stateOf(this);
    const h = height * state.scaleY;
    const y = alignedY(withStyle(this).style, state.boxY, h, state.scaleY);
    const box = textBox();
    if (box)
        box.setBound(JSON.stringify({ y, height: h }));
}

export function installTextInputElements(inputProto, textAreaProto) {
    if (inputProto)
        define(inputProto, KIND_INPUT, 'middle');
    if (textAreaProto) {
        define(textAreaProto, KIND_TEXT_AREA, 'top');
        textAreaProto.onHeightChanged = onTextAreaHeightChanged;
    }
    textBox();
}
