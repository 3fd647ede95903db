// The adapter's interface elements: keyboard, ads, buttons, the log manager and the smaller
// wx functions (mode 2).
(function () {
    var T = VelmoTest;
    var W = WxTest;

    // A text input that records what it is asked; `notify` is the adapter's report handler.
    function fakeTextInput(test) {
        var calls = [];
        var notify = velmo_native.textInput.wxnotify;
        var restore = W.replaceNative('textInput', {
            show: function () { calls.push(['show'].concat(Array.prototype.slice.call(arguments))); },
            hide: function () { calls.push(['hide']); },
            setText: function (text, position) { calls.push(['setText', text, position]); },
        });
        try {
            test(calls, notify);
        } finally {
            restore();
        }
    }

    function settled(results) {
        return function (name) {
            return {
                success: function (r) { results.push([name, 'success', r]); },
                fail: function (r) { results.push([name, 'fail', r]); },
            };
        };
    }

    T.test('the keyboard: requests wait for the height, a hide queues them', function () {
        fakeTextInput(function (calls, notify) {
            var results = [];
            var o = settled(results);
            var first = o('first');
            first.defaultValue = 'x';
            wx.showKeyboard(first);
            wx.showKeyboard(o('second'));
            T.same(calls, [['show', 3, -1, JSON.stringify(first)]], 'only the first waiting request shows');
            wx.hideKeyboard();
            wx.showKeyboard(o('third'));
            T.eq(calls.length, 3, 'hide, then a new show');
            notify(1, 0);
            notify(1, 250);
            T.advance(1);
            T.same(results, [
                ['first', 'fail', { height: 0, errMsg: 'showKeyboard:fail' }],
                ['second', 'fail', { height: 0, errMsg: 'showKeyboard:fail' }],
                ['third', 'success', { height: 250, errMsg: 'showKeyboard:ok' }],
            ], 'the queued list gets the first report, the waiting one the next');
            results.length = 0;
            var before = calls.length;
            wx.showKeyboard(o('up'));
            T.eq(calls.length, before, 'the keyboard is up: nothing goes to the text input');
            T.advance(1);
            T.same(results, [['up', 'success', { height: 250, errMsg: 'showKeyboard:ok' }]]);
            wx.updateKeyboard({ value: 'abc' });
            T.same(calls[calls.length - 1], ['setText', 'abc', 0]);
            notify(4, 'done');
            results.length = 0;
            wx.showKeyboard(o('after'));
            T.eq(calls[calls.length - 1][0], 'show', 'a completed keyboard is down');
            wx.hideKeyboard();
        });
    });

    T.test('the keyboard reports reach the bus', function () {
        fakeTextInput(function (calls, notify) {
            var events = [];
            function input(e) { events.push(['input', e]); }
            function confirm(e) { events.push(['confirm', e]); }
            function complete(e) { events.push(['complete', e]); }
            wx.onKeyboardInput(input);
            wx.onKeyboardConfirm(confirm);
            wx.onKeyboardComplete(complete);
            notify(2, 'ab');
            notify(3, 'abc');
            notify(4, 'abc');
            wx.offKeyboardInput(input);
            wx.offKeyboardConfirm(confirm);
            wx.offKeyboardComplete(complete);
            notify(2, 'gone');
            T.same(events, [['input', { value: 'ab' }], ['confirm', { value: 'abc', inputId: 0 }],
                ['complete', { value: 'abc' }]]);
        });
    });

    T.test('the rewarded video: one for the process, loading at once, shown once loaded', function () {
        var sent = W.captureShell();
        var ad = wx.createRewardedVideoAd({ adUnitId: 'one' });
        T.eq(wx.createRewardedVideoAd({ adUnitId: 'two' }), ad, 'the second is the first');
        var id = W.lastObject(sent, 'RewardedVideoAd');
        T.same(W.named(sent, ['RTObjCreate', 'RTObjMsg']), [
            ['RTObjCreate', { type: 'RewardedVideoAd', obj: id, data: { adUnitId: 'one' } }],
            ['RTObjMsg', { obj: id, cmd: 'load', data: {} }],
        ]);
        T.eq(ad.load(), ad.load(), 'a pending load is shared');
        var outcomes = [];
        ad.show().then(null, function (e) { outcomes.push(['show before load', e]); });
        W.fromShell('RTObjMsg', { obj: id, cmd: 'load', data: {} });
        T.eq(ad.isReady(), true);
        ad.show().then(function () { outcomes.push(['shown']); });
        ad.load().then(null, function (e) { outcomes.push(['load while shown', e]); });
        var closes = [];
        ad.onClose(function (r) { closes.push(r); });
        W.fromShell('RTObjMsg', { obj: id, cmd: 'close', data: { isEnded: true } });
        T.advance(2);
        T.same(outcomes, [
            ['show before load', { errMsg: 'no advertisement data available, please invoke load()' }],
            ['shown'],
            ['load while shown', { errMsg: "can't invoke load() while video-ad is showed" }],
        ]);
        T.same(closes, [{ isEnded: true }]);
        T.eq(ad.isReady(), false);
        T.same(sent[sent.length - 1], { name: 'RTObjMsg', value: { obj: id, cmd: 'load', data: {} } },
            'a close loads again');
        W.fromShell('RTObjMsg', { obj: id, cmd: '_error', data: { errCode: 1 } });
        T.advance(1);
    });

    T.test('an interstitial: a new object each time, with its own texts and destroy', function () {
        var sent = W.captureShell();
        var ad = wx.createInterstitialAd({ adUnitId: 'i' });
        var other = wx.createInterstitialAd({ adUnitId: 'i' });
        T.ok(ad !== other);
        var id = W.lastObject(sent, 'InterstitialAd');
        var errors = [];
        other.onError(function (e) { errors.push(e); });
        W.fromShell('RTObjMsg', { obj: id, cmd: '_error', data: { errCode: 3 } });
        T.same(errors, [{ errCode: 3 }]);
        var first = W.lastObject(sent.slice(0, 2), 'InterstitialAd');
        W.fromShell('RTObjMsg', { obj: first, cmd: 'load', data: {} });
        var outcomes = [];
        ad.show().then(function () { outcomes.push('shown'); });
        ad.load().then(null, function (e) { outcomes.push(e.errMsg); });
        T.advance(1);
        T.same(outcomes, ['shown', "can't invoke load() while interstitial-ad is showed"]);
        T.eq(ad.destory, ad.destroy);
        ad.destroy();
        other.destroy();
        T.same(W.named(sent, ['RTObjDestroy']), [['RTObjDestroy', { obj: first }], ['RTObjDestroy', { obj: id }]]);
    });

    T.test('a banner: style changes, show waiting for the load, and a frozen object', function () {
        var sent = W.captureShell();
        var ad = wx.createBannerAd({ adUnitId: 'b', style: { left: 10, width: 300 } });
        var id = W.lastObject(sent, 'BannerAd');
        T.same(sent[0].value.data, { adUnitId: 'b', style: { left: 10, top: 0, width: 300, height: 0 } });
        T.ok(Object.isFrozen(ad));
        ad.style.top = 20;
        ad.style.top = 20;
        T.same([ad.style.realWidth, ad.style.realHeight], [300, 0]);
        var outcomes = [];
        ad.show().then(function () { outcomes.push('shown'); });
        T.eq(W.named(sent, ['RTObjMsg']).length, 1, 'only the style change: not loaded yet');
        W.fromShell('RTObjMsg', { obj: id, cmd: 'load', data: {} });
        W.fromShell('RTObjMsg', { obj: id, cmd: 'resize', data: { width: 320, height: 50 } });
        T.same([ad.style.realWidth, ad.style.realHeight], [320, 50]);
        ad.show().then(function () { outcomes.push('again'); });
        ad.hide();
        ad.destroy();
        ad.show().then(null, function () { outcomes.push('gone'); });
        T.advance(1);
        T.same(outcomes, ['shown', 'again', 'gone']);
        T.same(W.named(sent, ['RTObjMsg']).map(function (m) { return m[1].cmd; }), ['style', 'show', 'hide']);
    });

    T.test('a banner whose load fails rejects the waiting show', function () {
        var sent = W.captureShell();
        var ad = wx.createBannerAd({});
        var id = W.lastObject(sent, 'BannerAd');
        var outcomes = [];
        ad.onError(function (e) { outcomes.push(['error', e]); });
        ad.show().then(null, function (e) { outcomes.push(['rejected', e]); });
        W.fromShell('RTObjMsg', { obj: id, cmd: '_error', data: { errCode: 2 } });
        T.advance(1);
        T.same(outcomes, [['error', { errCode: 2 }], ['rejected', { errCode: 2 }]]);
        ad.destroy();
    });

    T.test('a button tap runs its task; the task ends by emitting tap', function () {
        var sent = W.captureShell();
        var button = wx.createUserInfoButton({ type: 'text', text: 't', withCredentials: true });
        var id = W.lastObject(sent, 'Button');
        var taps = [];
        button.onTap(function (r) { taps.push(r); });
        W.fromShell('RTObjMsg', { obj: id, cmd: 'click', data: {} });
        var task = W.lastObject(sent, 'UserInfoButtonTap@');
        T.same(sent[sent.length - 1].value.data, { withCredentials: true, lang: 'zh_CN' });
        W.fromShell('RTObjMsg', { obj: task, cmd: 'success', data: { userInfo: { nickName: 'n' } } });
        T.same(taps, [{ userInfo: { nickName: 'n' } }]);
        var lines = T.captureConsole();
        button.show = null;
        T.eq(typeof button.show, 'function');
        T.same(lines, [{ level: 'error', args: ['try to set readonly', 'show'] }]);
        button.destroy();
    });

    T.test('a button image: a local one as its disk path, a remote one once downloaded', function () {
        var sent = W.captureShell();
        var downloads = [];
        var restore = W.replaceNative('fs', {
            toDiskPath: function (path) { return '/disk/' + path; },
            downloadFile: function (url, target, header, listener) { downloads.push([url, listener]); return 1; },
        });
        try {
            var button = wx.createOpenSettingButton({ image: 'img/a.png' });
            var id = W.lastObject(sent, 'Button');
            T.eq(sent[0].value.data.image, '/disk/img/a.png');
            var remote = wx.createOpenSettingButton({ image: 'https://cdn/b.png' });
            T.eq(sent[1].value.data.image, '', 'a remote image is no disk path');
            T.same(downloads.map(function (d) { return d[0]; }), ['https://cdn/b.png'], 'downloaded right after creation');
            downloads[0][1].onSuccess('https://cdn/b.png', 'user://tmp/b.png');
            T.same(sent[2].value, { obj: W.lastObject(sent, 'Button'), cmd: 'prop', data: { prop: 'image', value: 'user://tmp/b.png' } });
            button.image = 'img/c.png';
            T.same(sent[3].value, { obj: id, cmd: 'prop', data: { prop: 'image', value: '/disk/img/c.png' } });
            button.destroy();
            remote.destroy();
        } finally {
            restore();
        }
    });

    T.test('the log manager stamps the local time and the level', function () {
        var lines = T.captureConsole();
        var log = wx.getLogManager();
        log.info('a', 1, { b: 2 }, [3]);
        log.warn();
        T.eq(lines.length, 2);
        T.eq(lines[0].level, 'info');
        T.ok(/^\d{4}-[1-9]\d?-[1-9]\d? \d{1,2}:\d{1,2}:\d{1,2} \[info\] a 1 \{"b":2\} \[3\]$/.test(lines[0].args[0]),
            lines[0].args[0]);
        T.eq(lines[1].level, 'warn');
        T.ok(/\[warn\]$/.test(lines[1].args[0]));
    });

    T.test('system information and the menu button', function () {
        var info = wx.getSystemInfoSync();
        var width = velmo_native.getWindowInnerWidth();
        var height = velmo_native.getWindowInnerHeight();
        var system = JSON.parse(velmo_native.getSystemInfo());
        T.same([info.SDKVersion, info.benchmarkLevel, info.vendor, info.statusBarHeight, info.fontSizeSetting],
            ['2.6.2', 100, 'velmo', 0, '']);
        T.same([info.screenWidth, info.screenHeight, info.windowWidth, info.windowHeight], [width, height, width, height]);
        T.same([info.brand, info.model, info.platform, info.language], [system.brand, system.model, system.platform, system.language]);
        T.eq(info.pixelRatio, velmo_native.getDevicePixelRatio());
        var rect = wx.getMenuButtonBoundingClientRect();
        var w = width / 5, h = w / 2.5, m = h / 2;
        T.same(rect, { width: w, height: h, top: m, right: m, bottom: height - m - h, left: width - m - w });
        T.same(wx.getLaunchOptionsSync(), {}, 'no launch options');
        T.stubNative('getOption', function (name) { return name === 'wx.launchOptions' ? 'not json' : null; });
        T.same(wx.getLaunchOptionsSync(), {}, 'launch options that are not JSON');
    });

    T.test('exitMiniProgram answers, then asks the shell to exit a turn later', function () {
        var sent = W.captureShell();
        var results = [];
        wx.exitMiniProgram({ success: function (r) { results.push(r); } });
        T.advance(1);
        T.same(sent, [], 'the exit waits one more turn');
        T.advance(1);
        T.same(results, [{ errMsg: 'exitMiniProgram:ok' }]);
        T.same(sent, [{ name: 'exitRuntime', value: '' }]);
    });

    T.test('the share provider answers the shell\'s share event', function () {
        var sent = W.captureShell();
        wx.onShareAppMessage(function () { return { title: 'Play' }; });
        W.fromShell('RTGlobalEvent', { cmd: 'shareAppMessage' });
        wx.offShareAppMessage(42);
        W.fromShell('RTGlobalEvent', { cmd: 'shareAppMessage' });
        T.same(W.named(sent, ['RTObjCreate']).map(function (m) { return m[1].data; }), [{ title: 'Play' }, {}]);
    });

    T.test('code cannot be evaluated from text', function () {
        T.eq(window.eval, null);
        T.eq(Function('return this')(), Function('return this')(), 'one fixed object');
        T.same(Function('return this')(), {});
        T.eq(Function('a', 'return a'), undefined);
        T.eq((function () {}).constructor, Function);
        T.ok(function () {} instanceof Function);
    });

    T.finish();
})();
