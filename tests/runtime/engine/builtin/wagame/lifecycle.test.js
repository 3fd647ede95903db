// The adapter over the browser environment (mode 2): the runtime's calls reach the page first and
// the game's wx listeners after; subpackages; the start makes wx read-only.
(function () {
    var T = VelmoTest;
    var W = WxTest;

    T.test('resume, pause and resize reach the window first, then the bus', function () {
        var order = [];
        function focus() { order.push('focus'); }
        function blur() { order.push('blur'); }
        function resize() { order.push('resize ' + window.innerWidth); }
        function show(options) { order.push(['show', options]); }
        function hide() { order.push('hide'); }
        function windowResize(size) { order.push(['windowResize', size]); }
        window.addEventListener('focus', focus);
        window.addEventListener('blur', blur);
        window.addEventListener('resize', resize);
        wx.onShow(show);
        wx.onHide(hide);
        wx.onWindowResize(windowResize);
        try {
            velmo_native.onResume();
            velmo_native.onPause();
            velmo_native.onResize(320, 480);
        } finally {
            window.removeEventListener('focus', focus);
            window.removeEventListener('blur', blur);
            window.removeEventListener('resize', resize);
            wx.offShow(show);
            wx.offHide(hide);
            wx.offWindowResize(windowResize);
        }
        T.same(order, ['focus', ['show', {}], 'blur', 'hide', 'resize 320',
            ['windowResize', { windowWidth: 320, windowHeight: 480 }]]);
    });

    T.test('errors and rejections reach window.onerror first, then wx.onError', function () {
        var order = [];
        T.setGlobal('onerror', function (message) { order.push('window ' + message); });
        function onError(record) { order.push(record); }
        function onRejection(record) { order.push(['rejection', record.reason]); }
        wx.onError(onError);
        wx.onUnhandledRejection(onRejection);
        try {
            var error = new Error('boom');
            velmo_native.onError(error);
            velmo_native.onError('text');
            velmo_native.onUncaughtReject(null, 'why');
        } finally {
            wx.offError(onError);
            wx.offUnhandledRejection(onRejection);
        }
        T.eq(order[0], 'window boom');
        T.same([order[1].message, typeof order[1].stack, order[1].stack.length > 0], ['Error: boom', 'string', true]);
        T.same(order[3], { message: 'text', stack: '' }, 'a thrown non-error has no stack');
        T.same(order[4], ['rejection', 'why']);
    });

    T.test('touches: the page\'s targets first; unclaimed touches reach the bus', function () {
        var events = [];
        function start(e) { events.push(['start', e.touches.length, e.changedTouches[0], e.type, typeof e.timeStamp]); }
        function end(e) { events.push(['end', e.touches.length]); }
        wx.onTouchStart(start);
        wx.onTouchEnd(end);
        var canvas = velmo_native.createCanvas(false);
        function claim() { events.push('canvas'); }
        try {
            velmo_native.onTouch(0, [1], [10], [20]);
            velmo_native.onTouch(4, [1], [10], [20]);
            velmo_native.onTouch(1, [1], [10], [20]);
            canvas.addEventListener('touchstart', claim);
            velmo_native.onTouch(0, [2], [1], [2]);
            canvas.removeEventListener('touchstart', claim);
            velmo_native.onTouch(1, [2], [1], [2]);
        } finally {
            wx.offTouchStart(start);
            wx.offTouchEnd(end);
        }
        T.same(events, [
            ['start', 1, { identifier: 1, clientX: 10, clientY: 20, pageX: 10, pageY: 20 }, 'touchstart', 'number'],
            ['end', 0],
            'canvas',
            ['end', 0],
        ], 'a click stays the page\'s; a claimed start never reaches the bus');
    });

    // The game's files for the subpackage cases, read through a stand-in file system that answers
    // asynchronous reads on a timer turn; downloads from https://ok/ succeed at once, any other
    // goes to the runtime's own file system.
    function withFiles(files, downloads, test) {
        var realFs = velmo_native.fs;
        var restore = W.replaceNative('fs', {
            readFile: function (path, callback, mode, async) {
                function answer() {
                    var text = files[path];
                    if (text === undefined)
                        callback.onError(1);
                    else
                        callback.onSuccess(text);
                }
                if (async)
                    setTimeout(answer, 0);
                else
                    answer();
            },
            downloadSubpack: function (url, callback) {
                downloads.push(url);
                if (/^https:\/\/ok\//.test(url)) {
                    callback.onProgress(50, 200);
                    callback.onSuccess('/tmp/pack.zip');
                } else {
                    realFs.downloadSubpack(url, callback);
                }
            },
        });
        try {
            test();
        } finally {
            restore();
        }
    }

    T.test('subpackages: found in game.json, downloaded, opened and run', function () {
        var downloads = [];
        var results = [];
        function o(name) {
            return {
                name: name,
                success: function (r) { results.push([name, 'success', r.errMsg]); },
                fail: function (r) { results.push([name, 'fail', r.errMsg]); },
            };
        }
        T.eq(T.thrown(function () { wx.loadSubpackage({}); }).message, 'param.name is un defined');
        var host = 'https://ok/';
        T.stubNative('getOption', function (name) { return name === 'wx.packHost' ? host : null; });
        var opened = T.stubNative('loadArchive', function () { return true; });
        var files = {};
        var progress = [];
        withFiles(files, downloads, function () {
            wx.loadSubpackage(o('nothing'));
            T.advance(2);
            files['game.json'] = '{not json';
            wx.loadSubpackage(o('broken'));
            T.advance(2);
            files['game.json'] = JSON.stringify({ subpackages: [{ name: 'stage', root: 'stage' }, { name: 'one', root: 'one.js' }] });
            files['stage/game.js'] = 'GameGlobal.stageRan = (GameGlobal.stageRan || 0) + 1; require("./more");';
            files['stage/more.js'] = 'GameGlobal.stageMore = true;';
            files['one.js'] = 'GameGlobal.oneRan = true;';
            wx.loadSubpackage(o('stage')).onProgressUpdate(function (p) { progress.push(p); });
            wx.loadSubpackage(o('one'));
            wx.loadSubpackage(o('missing'));
            T.advance(2);
            host = 'http://example.com/';
            wx.loadSubpackage(o('stage'));
            T.advance(2);
        });
        T.same(progress, [{ totalBytesWritten: 50, totalBytesExpectedToWrite: 200, progress: 25 }]);
        T.same(downloads, ['https://ok/stage.zip', 'https://ok/one.js.zip', 'http://example.com/stage.zip']);
        T.same(opened, [['/tmp/pack.zip'], ['/tmp/pack.zip']]);
        T.same([GameGlobal.stageRan, GameGlobal.stageMore, GameGlobal.oneRan], [1, true, true]);
        T.same(results, [
            ['nothing', 'fail', 'game.json not found:fail'],
            ['broken', 'fail', 'game.json not found:fail'],
            ['stage', 'success', 'ok'],
            ['one', 'success', 'ok'],
            ['missing', 'fail', 'subpackage(missing) not found:fail'],
            ['stage', 'fail', 'download subpackage failed:fail'],
        ], 'http to another machine is refused');
    });

    T.test('a module with a syntax error reaches wx.onError through the engine', function () {
        var errors = [];
        function onError(record) { errors.push(record.message); }
        wx.onError(onError);
        T.stubNative('getOption', function (name) { return name === 'wx.packHost' ? 'https://ok/' : null; });
        T.stubNative('loadArchive', function () { return true; });
        var results = [];
        try {
            withFiles({
                'game.json': JSON.stringify({ subpackages: [{ name: 'bad', root: 'bad.js' }] }),
                'bad.js': 'this is not { JavaScript',
            }, [], function () {
                wx.loadSubpackage({ name: 'bad', complete: function (r) { results.push(r.errMsg); } });
                T.advance(2);
            });
        } finally {
            wx.offError(onError);
        }
        T.eq(errors.length, 1);
        T.ok(/SyntaxError/.test(errors[0]), errors[0]);
        T.same(results, ['ok'], 'the package itself loaded');
    });

    T.test('the start: customs go, wx turns read-only and show is emitted once', function () {
        var shows = [];
        wx.onShow(function (options) { shows.push(options); });
        T.eq(typeof wx.customPromise, 'function');
        velmo_native.launch('http://127.0.0.1/index.html');
        T.same(shows, [{}]);
        T.same([wx.customPromise, wx.onCustomEvent, wx.offCustomEvent], [undefined, undefined, undefined]);
        T.ok(sharedCanvas === wx.getOpenDataContext().canvas);
        var lines = T.captureConsole();
        var showModal = wx.showModal;
        wx.showModal = function () {};
        T.eq(wx.showModal, showModal);
        T.same(lines, [{ level: 'error', args: ['try to set readonly', 'showModal'] }]);
        wx.env = {};
        wx.env.USER_DATA_PATH = 'x';
        T.same(wx.env, { USER_DATA_PATH: 'user://user' });
        T.ok(typeof velmo_native === 'object', 'mode 2 keeps the native object');
        T.eq(location.href, 'http://127.0.0.1/index.html', 'the browser environment\'s launch ran first');
    });

    T.finish();
})();
