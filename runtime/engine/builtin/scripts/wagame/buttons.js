// Buttons the shell draws over the game (user info, feedback, settings, game club): each is a
// shell-backed object whose properties and style fields report their changes to the shell.

import { native } from '../env/native.js';
import { RTObj, makeTask, reportingProperty } from './rtobj.js';
import { makeReadOnly } from './readonly.js';

const STYLE_FIELDS = [
    'left', 'top', 'width', 'height', 'color', 'backgroundColor', 'borderColor', 'borderWidth',
    'borderRadius', 'textAlign', 'fontSize', 'lineHeight',
];

function isRemote(path) {
    return typeof path === 'string' && /^https?:\/\//i.test(path);
}

// The image as a path on this device; empty for a remote or missing one.
function diskPath(path) {
    if (typeof path !== 'string' || path === '' || isRemote(path) || !native.fs)
        return '';
    const disk = native.fs.toDiskPath(path);
    return typeof disk === 'string' ? disk : '';
}

function copyStyle(given) {
    const style = {};
    const source = given !== null && typeof given === 'object' ? given : {};
    for (let i = 0; i < STYLE_FIELDS.length; i++) {
        const name = STYLE_FIELDS[i];
        if (source[name] !== undefined)
            style[name] = source[name];
    }
    return style;
}

function setImage(object, values, image) {
    if (values.image === image)
        return;
    values.image = image;
    if (!isRemote(image)) {
        object.send('prop', { prop: 'image', value: diskPath(image) });
        return;
    }
    if (!native.fs)
        return;
    native.fs.downloadFile(image, '', '', {
        onSuccess(url, path) {
            if (values.image === image)
                object.send('prop', { prop: 'image', value: path });
        },
        onError(message) { console.error('button image ' + image + ': ' + message); },
    });
}

// tapType: the task the shell runs on a tap; tapData (o) the data it carries.
export function makeButton(tapType, o, tapData) {
    const options = o !== null && typeof o === 'object' ? o : {};
    const values = { type: options.type, text: options.text, image: undefined };
    const style = copyStyle(options.style);
    const button = {};
    const object = new RTObj('Button', {
        type: options.type, text: options.text, image: diskPath(options.image), style: style,
    }, button);
    const styleValues = Object.assign({}, style);
    const styleObject = {};
    for (let i = 0; i < STYLE_FIELDS.length; i++)
        reportingProperty(styleObject, styleValues, STYLE_FIELDS[i], object, 'style');
    reportingProperty(button, values, 'type', object, 'prop');
    reportingProperty(button, values, 'text', object, 'prop');
    Object.defineProperty(button, 'image', {
        get: function () { return values.image; },
        set: function (image) { setImage(object, values, image); },
        enumerable: true,
    });
    button.style = styleObject;
    button.show = function () { object.send('show'); };
    button.hide = function () { object.send('hide'); };
    button.destroy = function () { object.destroy(); };
    button.onTap = function (listener) { object.on('tap', listener); };
    button.offTap = function (listener) { object.off('tap', listener); };
    object.on('click', function () {
        const data = tapData ? tapData(options) : {};
        data.complete = function (result) { object.emit('tap', result); };
        makeTask(tapType, data);
    });
    if (isRemote(options.image))
        setImage(object, values, options.image);
    else
        values.image = options.image;
    return makeReadOnly(button, ['show', 'hide', 'destroy', 'onTap', 'offTap']);
}
