// The native API object as scripts see it, inside the running game after the built-in scripts of
// a page game (runtime mode 0). Prints the velmo_native function names in their order of
// definition, then its results. (That the table's 85 are the object's only functions before any
// script ran is the engine's own test.)
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    var TABLE = [
        'getUserAgent', 'getPlatform', 'getSystemInfo', 'getVersion', 'loglevel', 'reload', 'alert',
        'enableConsole', 'loadArchive', 'setKeepScreenOn', 'getBatteryInfo', 'setClipboardData',
        'getClipboardData', 'onNetworkStatusChange', 'getNetworkType', 'setScreenBrightness',
        'getScreenBrightness', 'startSensor', 'stopSensor', 'vibrate', 'btoa_atob', 'require',
        'requireSource', 'gc', 'uncaughtPromise', 'getWindowInnerWidth', 'getWindowInnerHeight',
        'setCanvasStyleLeft', 'setCanvasStyleTop', 'setCanvasStyleWidth', 'setCanvasStyleHeight',
        'getCanvasStyleTop', 'getCanvasStyleLeft', 'getCanvasStyleWidth', 'getCanvasStyleHeight',
        'setCanvasStyleTransform', 'getDevicePixelRatio', 'createCanvas', 'getContext',
        'nrSetCanvasScaleFactor', 'getOption', 'setFrameRate', 'loadResource', 'loadResourceSync',
        'httpRequest', 'abortNetworkTask', 'readResource', 'addTimer', 'removeTimer',
        'performanceNow', 'log', 'sendInfoToPlugin', 'localStorageGetItemKeyList',
        'localStorageSetItem', 'localStorageGetItem', 'localStorageRemoveItem', 'localStorageClear',
        'sessionStorageSetItem', 'sessionStorageGetItem', 'sessionStorageRemoveItem',
        'sessionStorageClear', 'capability', 'sendFpsLog', 'nrInit', 'nrSetRenderMode', 'nrResize',
        'nrUpdate', 'nrUpdateCallbackList', 'nrRender', 'nrRenderDisplayObject',
        'nrRenderDisplayObject2', 'nrSendTextFieldData', 'nrLocalToGlobal', 'nrGlobalToLocal',
        'nrGetPixels', 'nrActiveBuffer', 'nrSetCustomFont', 'nrGetTextFieldWidth',
        'nrGetTextFieldHeight', 'nrGetTextWidth', 'nrGetTextHeight', 'toDataUrl', 'saveToFile',
        'gameLoadFont', 'getTextHeight',
    ];

    // The table's functions come first, in definition order; what the engine and the browser
    // environment add comes after them.
    var functionNames = Object.keys(N).slice(0, 85);
    functionNames.forEach(function (name, i) { VelmoTestHost.print((i + 1) + ' ' + name); });

    T.test('velmo_native begins with the 85 functions of the table, in its order', function () {
        T.same(functionNames, TABLE);
        TABLE.forEach(function (name) {
            T.eq(typeof N[name], 'function', name);
            T.eq(N[name].name, name, 'function name');
        });
        T.same(Object.keys(N).slice(85, 91),
            ['global', 'nativeConsole', 'jsengine', 'jsinspector', 'nativeGLBatch', 'mode'],
            'the engine\'s flags follow the table');
    });

    T.test('the engine flags sit beside the functions', function () {
        T.eq(N.global, (0, eval)('this'), 'global is the global object');
        T.eq(N.nativeConsole, true);
        T.eq(N.jsengine, 'jsc');
        T.eq(typeof N.jsinspector, 'boolean');
        T.eq(N.mode, 0);
        T.eq(N.nativeGLBatch, false);
        // The shell's switch, the option "nativeRender" read as a boolean.
        var option = N.getOption('nativeRender');
        T.eq(nativeRender, option !== null && /^(yes|true|1)$/i.test(option), 'the global nativeRender');
        T.eq('internal' in N, false, 'internal only in debug mode');
    });

    T.test('btoa_atob encodes Latin-1 and refuses wider text', function () {
        var cases = [['', ''], ['abc', 'YWJj'], ['\u00e9', '6Q=='], ['\u00ff', '/w=='], ['a\u0000b', 'YQBi']];
        cases.forEach(function (c) {
            T.eq(N.btoa_atob(c[0], true), c[1], 'encode ' + JSON.stringify(c[0]));
            T.eq(N.btoa_atob(c[1], false), c[0], 'decode ' + c[1]);
        });
        T.eq(N.btoa_atob('\u20ac', true), '', 'a character above U+00FF');
        T.eq(N.btoa_atob('ok \ud83d\ude00', true), '', 'a character outside the BMP');
        T.eq(N.btoa_atob('a\ud800b', true), '', 'a lone high surrogate');
        T.eq(N.btoa_atob('a\udc00', true), '', 'a lone low surrogate');
        T.eq(btoa('\udfff'), '', 'through window.btoa');
        T.eq(N.btoa_atob(' /w\n==', false), '\u00ff', 'characters outside the alphabet are skipped');
        var all = '';
        for (var i = 0; i < 256; i++)
            all += String.fromCharCode(i);
        T.eq(N.btoa_atob(N.btoa_atob(all, true), false), all, 'every Latin-1 character round-trips');
    });

    T.test('capability answers only the exact name Promise', function () {
        T.eq(N.capability('Promise'), true);
        T.eq(N.capability('promise'), false);
        T.eq(N.capability(), false);
    });

    T.test('getOption gives null for absent and secret options', function () {
        T.eq(N.getOption('no.such.option'), null);
        T.eq(N.getOption('encKey'), null, 'the package key is not for scripts');
        T.eq(N.getOption('runtime.mode'), '0');
    });

    T.test('addTimer wants a function and fires in the tick, in order of addition', function () {
        T.eq(N.addTimer('code', 0, false), 0);
        T.eq(N.addTimer({}, 0, false), 0);
        T.eq(N.addTimer(N, 0, false), 0, 'a native of another kind is no function');
        var fired = [];
        var a = N.addTimer(function () { fired.push('a'); }, 10, false);
        var b = N.addTimer(function () { fired.push('b'); }, 10, false);
        var c = N.addTimer(function () { fired.push('c'); }, 0, false);
        T.ok(a > 0 && b === a + 1 && c === b + 1, 'ids count up');
        N.removeTimer(c);
        VelmoTestHost.advance(0.005);
        T.same(fired, []);
        VelmoTestHost.advance(0.005);
        T.same(fired, ['a', 'b']);
    });

    T.test('performanceNow follows the tick clock', function () {
        var before = N.performanceNow();
        VelmoTestHost.advance(0.25);
        T.eq(N.performanceNow() - before, 250);
    });

    T.test('getBatteryInfo answers before it returns', function () {
        var answer = null;
        N.getBatteryInfo({ onSuccess: function (json) { answer = JSON.parse(json); } });
        T.ok(answer !== null, 'onSuccess ran');
        T.eq(typeof answer.level, 'number');
        T.eq(typeof answer.isCharging, 'boolean');
    });

    T.test('the system information names its members in order', function () {
        // A page game gets it parsed from the browser environment.
        var info = N.getSystemInfo();
        T.eq(typeof info, 'object');
        T.same(Object.keys(info), ['brand', 'model', 'platform', 'system', 'orientation', 'language',
            'physicalScreen', 'idfv']);
        T.eq(info.platform, 'linux');
        T.eq(info.language, 'zh');
        T.eq(N.getVersion(), '1.1.2');
        T.ok(/^Mozilla\/5\.0 \(X11; Linux [^)]+\) AppleWebKit\/537\.36 .* VelmoNative$/.test(N.getUserAgent()),
            N.getUserAgent());
    });

    T.test('clipboard, brightness and the unavailable services', function () {
        T.eq(N.setClipboardData('copied \u4e2d\u6587'), true);
        T.eq(N.getClipboardData(), 'copied \u4e2d\u6587');
        N.setScreenBrightness(2);
        T.eq(N.getScreenBrightness(), 1);
        N.setScreenBrightness(0);
        T.eq(Math.round(N.getScreenBrightness() * 100), 10);
        N.setScreenBrightness();
        T.eq(Math.round(N.getScreenBrightness() * 100), 10, 'a missing value reads as 0');
        T.eq(N.getNetworkType(), '');
        T.eq(N.vibrate(100), undefined);
    });

    T.test('requireSource answers the completion value; errors give undefined', function () {
        T.eq(N.requireSource('6 * 7', 'velmo://test/answer.js'), 42);
        T.same(N.requireSource('({a: [1, "x"]})', 'velmo://test/object.js'), { a: [1, 'x'] });
        var seen = [];
        var onError = N.onError;
        N.onError = function (error) { seen.push(String(error)); };
        T.eq(N.requireSource('throw new Error("inside")', 'velmo://test/throws.js'), undefined);
        T.eq(N.requireSource('let = ;', 'velmo://test/syntax.js'), undefined);
        N.onError = onError;
        T.eq(seen.length, 2, 'each error reached onError once');
        T.eq(seen[0], 'Error: inside');
    });

    T.test('wrong arguments never throw', function () {
        T.eq(N.loadResource('a', {}, 3), undefined, 'three arguments: nothing');
        T.eq(N.getContext({}, 0, 0), undefined, 'no canvas');
        T.eq(N.nrUpdate('not an array'), undefined);
        T.eq(N.nrGetPixels(0, 0, 1, 1, null), undefined);
        T.eq(N.toDataUrl(null, 1, 1), '');
        T.eq(N.log(5, 'not written'), undefined);
        T.eq(N.loglevel('debug'), undefined);
        T.eq(N.getOption(), null, 'a missing key reads "undefined"');
    });

    T.finish();
})();
