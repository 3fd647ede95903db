// Fonts: loadFont registers a font file and maps its name to the file for the canvas (the native
// API's font mapping); getTextLineHeight measures a text's line height.

import { native } from '../../env/native.js';

function fontMapping() {
    if (native.fontMapping === undefined || native.fontMapping === null)
        native.fontMapping = {};
    return native.fontMapping;
}

export function loadFont(path) {
    let font;
    try {
        font = JSON.parse(native.gameLoadFont(path));
    } catch (error) {
        return null;
    }
    if (!font || !font.name)
        return null;
    fontMapping()[font.name] = font.path || path;
    return font.name;
}

export function getTextLineHeight(o) {
    if (!o || !o.text)
        return 0;
    const face = o.fontFamily || 'Arial';
    return native.getTextHeight(fontMapping()[face] || face, String(o.text), o.fontSize || 19,
        o.fontWeight === 'bold', o.fontStyle === 'italic');
}
