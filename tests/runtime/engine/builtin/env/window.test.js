// The window's own properties, per runtime mode (this file runs in modes 0 and 2).
(function () {
    var T = VelmoTest;
    var mode = velmo_native.mode;

    T.test('the window is the global object and itself', function () {
        T.eq(window, velmo_native.global);
        T.eq(window.window, window);
    });

    T.test('sizes and screen come from the runtime', function () {
        var width = velmo_native.getWindowInnerWidth();
        var height = velmo_native.getWindowInnerHeight();
        T.same([innerWidth, innerHeight, screen.availWidth, screen.availHeight, devicePixelRatio],
            [width, height, width, height, velmo_native.getDevicePixelRatio()]);
        T.same([pageXOffset, pageYOffset, clientLeft, clientTop], [0, 0, 0, 0]);
    });

    T.test('navigator', function () {
        T.eq(navigator.userAgent, velmo_native.getUserAgent());
        T.eq(navigator.appVersion, navigator.userAgent.slice(navigator.userAgent.indexOf('/') + 1));
        T.eq(navigator.platform, velmo_native.getPlatform());
        T.eq(navigator.language, 'zh-CN');
        T.eq(typeof navigator.vendor, 'string');
    });

    T.test('small browser functions', function () {
        T.eq(ontouchstart, null, 'touch support can be detected');
        T.eq(URL.createObjectURL('blob'), 'blob');
        T.eq(URL.revokeObjectURL('blob'), undefined);
        T.same(history, {});
        T.eq(scrollTo(0, 0), undefined);
        T.eq(focus(), undefined);
        var alerts = T.stubNative('alert');
        var lines = T.captureConsole();
        alert('hello');
        T.same(alerts, [['hello']]);
        T.same(lines, [{ level: 'log', args: ['alert hello'] }]);
    });

    T.test('performance.now reads the runtime clock', function () {
        var before = performance.now();
        T.advance(1, 0.5);
        T.eq(performance.now(), before + 500);
    });

    T.test('btoa and atob go through the runtime', function () {
        T.eq(btoa('hello'), 'aGVsbG8=');
        T.eq(atob('aGVsbG8='), 'hello');
        T.eq(atob(btoa('\u00ff\u0000\u0080')), '\u00ff\u0000\u0080');
        T.eq(btoa('\u0100'), '', 'a character above U+00FF encodes to nothing');
    });

    T.test('the DOM classes are copied from the runtime', function () {
        ['Node', 'Text', 'HTMLElement', 'HTMLAnchorElement', 'HTMLCanvasElement', 'HTMLVideoElement',
            'HTMLInputElement', 'HTMLTextAreaElement', 'HTMLScriptElement'].forEach(function (name) {
            T.eq(window[name], velmo_native[name], name);
        });
    });

    T.test('the runtime calls into the page through velmo_native', function () {
        ['onTick', 'tickPendingReject', 'onTouch', 'onResize', 'onError', 'onUncaughtReject', 'onPause',
            'onResume', 'onHtmlLoaded', 'launch', 'encodeArgs'].forEach(function (name) {
            T.eq(typeof velmo_native[name], 'function', name);
        });
    });

    T.test('only a downloaded page (mode 0) gets ExternalInterface and its extras', function () {
        var page = mode === 0;
        ['ExternalInterface', 'getSystemInfo', 'nativeLoadArchive', 'closeLoadingView'].forEach(function (name) {
            T.eq(window[name] !== undefined, page, name);
        });
        // A mini-game page (mode 2) hears the shell through the mini-game adapter instead.
        T.eq(typeof velmo_native.invokeCallback, 'function', 'invokeCallback');
        T.eq(typeof velmo_native.getSystemInfo() === 'string', !page, 'native getSystemInfo kept');
    });

    T.test('the XML parser installs only DOMParser', function () {
        T.eq(typeof DOMParser, 'function');
        ['XMLSerializer', 'DOMImplementation', 'DOMException'].forEach(function (name) {
            T.eq(window[name], undefined, name);
        });
    });

    T.finish();
})();
