// The style object the document hands out with an element (and the document's own): the box a
// game lays its canvas or text box out with. Sizes and offsets are whole numbers of points; the
// owner hears of changes through its on...Changed functions when it has them (the main canvas
// routes them to the screen, a text area to its native box).

import { window } from './native.js';
import { parseColorString } from 'system:canvas2d.js';

const ALIGN_TOP = 0;
const ALIGN_BOTTOM = 1;
const ALIGN_MIDDLE = 2;

// parseInt of a written value; 0 for anything that is not a number.
function whole(value) {
    const n = parseInt(value, 10);
    return isNaN(n) ? 0 : n;
}

// An offset reads as its number in text, or as the empty text while unset (as a browser reads a
// property nobody set).
function offsetText(value) {
    return value === null ? '' : String(value);
}

// The finite numbers of a transform function's arguments, or null when one is not a number:
// a malformed transform then changes only the stored text.
function transformNumbers(text, start, count) {
    const parts = text.slice(start, text.length - 1).split(',');
    if (parts.length < count)
        return null;
    const numbers = parts.slice(0, count).map(parseFloat);
    return numbers.every(Number.isFinite) ? numbers : null;
}

// [scaleX, scaleY, translateX, translateY] of a matrix or scale transform; null for any other.
function transformValues(text) {
    if (text.startsWith('matrix')) {
        const m = transformNumbers(text, 7, 6);
        return m && [m[0], m[3], m[4], m[5]];
    }
    if (text.startsWith('scale')) {
        const s = transformNumbers(text, 6, 2);
        return s && [s[0], s[1], 0, 0];
    }
    return null;
}

function callOwner(style, name, value) {
    const owner = style.owner;
    if (owner && typeof owner[name] === 'function')
        owner[name](value);
}

// left, top, right and bottom: the offset field, and the owner function told of a change.
function offsetProperty(field, ownerFunction) {
    return {
        get() { return offsetText(this[field]); },
        set(value) {
            const n = whole(value);
            if (n === this[field])
                return;
            this[field] = n;
            if (ownerFunction)
                callOwner(this, ownerFunction, n);
        },
        enumerable: true,
        configurable: true,
    };
}

// width and height: the owner's own reading when it has one (the main canvas), else the box.
function sizeProperty(field, ownerReader, ownerFunction) {
    return {
        get() {
            const owner = this.owner;
            if (owner && typeof owner[ownerReader] === 'function')
                return String(owner[ownerReader]());
            return String(this[field]);
        },
        set(value) {
            const n = whole(value);
            if (n === this[field])
                return;
            this[field] = n;
            callOwner(this, ownerFunction, n);
        },
        enumerable: true,
        configurable: true,
    };
}

export class Style {
    constructor(owner) {
        this.boxWidth = 0;
        this.boxHeight = 0;
        this.leftValue = null;
        this.rightValue = null;
        this.topValue = null;
        this.bottomValue = null;
        this.paddingLeftValue = 0;
        this.paddingBottomValue = 0;
        this.transformText = '';
        this.scaleX = 1;
        this.scaleY = 1;
        this.translateX = 0;
        this.translateY = 0;
        this.verticalAlignText = 'top';
        this.verticalAlignType = ALIGN_TOP;
        this.colorText = '';
        this.colorValue = 0;
        this.owner = owner;
        this['transform-origin'] = '';
    }

    get transform() { return this.transformText; }
    set transform(value) {
        const text = String(value);
        if (text === this.transformText)
            return;
        this.transformText = text;
        callOwner(this, 'onTransformChanged', text);
        const values = transformValues(text);
        if (values)
            [this.scaleX, this.scaleY, this.translateX, this.translateY] = values;
    }

    get color() { return this.colorText; }
    set color(value) {
        const text = String(value);
        if (text === this.colorText)
            return;
        this.colorText = text;
        this.colorValue = parseColorString(text);
    }

    get verticalAlign() { return this.verticalAlignText; }
    set verticalAlign(value) {
        this.verticalAlignText = value;
        this.verticalAlignType = value === 'middle' ? ALIGN_MIDDLE : value === 'bottom' ? ALIGN_BOTTOM : ALIGN_TOP;
    }

    getVerticalAlignType() { return this.verticalAlignType; }

    // Adds this box's place to point {x, y, scaleX, scaleY}, then its parent's, up the tree: the
    // box's position in screen terms. A box placed from the right or the bottom without a parent
    // style is placed within the window.
    accumulatePosition(point) {
        point.x *= this.scaleX;
        point.scaleX *= this.scaleX;
        point.y *= this.scaleY;
        point.scaleY *= this.scaleY;
        const parent = parentStyle(this);
        let dx = 0;
        if (this.leftValue !== null)
            dx = this.leftValue;
        else if (this.rightValue !== null)
            dx = (parent ? parent.boxWidth : window.innerWidth) - this.boxWidth * point.scaleX - this.rightValue;
        let dy = 0;
        if (this.topValue !== null)
            dy = this.topValue;
        else if (this.bottomValue !== null)
            dy = (parent ? parent.boxHeight : window.innerHeight) - this.boxHeight * point.scaleY - this.bottomValue;
        point.x += dx + this.translateX;
        point.y += dy + this.translateY;
        if (parent)
            parent.accumulatePosition(point);
    }
}

// The style of the owner's parent node, when it has both.
export function parentStyle(style) {
    const owner = style.owner;
    const parent = owner ? owner.parentNode : undefined;
    return parent && parent.style instanceof Style ? parent.style : null;
}

Object.defineProperties(Style.prototype, {
    width: sizeProperty('boxWidth', 'getStyleWidth', 'onWidthChanged'),
    height: sizeProperty('boxHeight', 'getStyleHeight', 'onHeightChanged'),
    left: offsetProperty('leftValue', 'onLeftChanged'),
    top: offsetProperty('topValue', 'onTopChanged'),
    right: offsetProperty('rightValue', null),
    bottom: offsetProperty('bottomValue', null),
    paddingLeft: offsetProperty('paddingLeftValue', null),
    paddingBottom: offsetProperty('paddingBottomValue', null),
});

// Gives the element a style of its own unless it has one; answers the element.
export function withStyle(element) {
    if (element && !element.style)
        element.style = new Style(element);
    return element;
}
