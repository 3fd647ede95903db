// The adapter's conventions: the emitter, succeed and fail, the shell-backed objects and the
// shell's messages (mode 2).
(function () {
    var T = VelmoTest;
    var W = WxTest;

    T.test('the emitter refuses a listener that is not a function', function () {
        // The bus's on/off pairs and the objects' listeners follow the emitter's rules.
        T.eq(T.thrown(function () { wx.onShow('not a function'); }).message,
            'on only accepts instances of Function');
        T.eq(T.thrown(function () { wx.offShow('not a function'); }).message,
            'off only takes instances of Function');
        T.eq(T.thrown(function () { wx.getUpdateManager().onUpdateReady(5); }).message,
            'on only accepts instances of Function');
    });

    T.test('the emitter: listeners run with themselves as this, one removal per off, copies while emitting', function () {
        var sent = W.captureShell();
        var calls = [];
        function first(data) { calls.push(['first', this === first, data]); wx.offCustomEvent('e', second); }
        function second(data) { calls.push(['second', data]); }
        wx.onCustomEvent('e', first);
        wx.onCustomEvent('e', second);
        wx.onCustomEvent('e', second);
        W.fromShell('RTGlobalEvent', { cmd: 'custom.e', data: 1 });
        W.fromShell('RTGlobalEvent', { cmd: 'custom.e', data: 2 });
        T.same(calls, [['first', true, 1], ['second', 1], ['second', 1], ['first', true, 2], ['second', 2]],
            'a removal while emitting counts from the next emission; one entry per off');
        W.fromShell('RTGlobalEvent', { cmd: 'custom.e', data: 3 });
        T.eq(calls.length, 6, 'both entries are gone now');
        wx.offCustomEvent('e');
        W.fromShell('RTGlobalEvent', { cmd: 'custom.e', data: 4 });
        T.eq(calls.length, 6, 'off without a listener clears the type');
        T.same(sent, []);
    });

    T.test('an error event without listeners is logged', function () {
        var lines = T.captureConsole();
        W.fromShell('RTGlobalEvent', { cmd: 'error', data: {} });
        T.same(lines, [{ level: 'error', args: ['unhandled error event', 'error'] }]);
    });

    T.test('succeed and fail build errMsg from the result and the name', function () {
        var results = [];
        function record(kind) { return function (r) { results.push([kind, r]); }; }
        var o = { success: record('success'), fail: record('fail'), complete: record('complete') };
        var cases = [
            // [call, expected result]
            [function () { wx.getSystemInfo({ success: record('success'), complete: record('complete') }); }, null],
            [function () { wx.setEnableDebug(o); }, { errMsg: 'setEnableDebug:ok' }],
            [function () { wx.setUserCloudStorage(o); }, { errMsg: 'ok' }],
            [function () { wx.hideKeyboard(o); }, { errMsg: 'hideKeyboard:ok' }],
        ];
        var stubbed = T.stubNative('enableConsole');
        cases[0][0]();
        T.eq(results.length, 2, 'getSystemInfo succeeds at once');
        T.eq(results[0][1].errMsg, 'getSystemInfo:ok');
        T.eq(results[0][1], results[1][1], 'success and complete get one record');
        for (var i = 1; i < cases.length; i++) {
            results = [];
            cases[i][0]();
            T.same(results, [], 'the deferred forms wait for a timer turn');
            T.advance(1);
            T.same(results, [['success', cases[i][1]], ['complete', cases[i][1]]], 'case ' + i);
        }
        T.same(stubbed, [[undefined]]);
    });

    T.test('the deferred forms run only for options with a callback of their kind', function () {
        var timers = T.stubNative('addTimer', function () { return 1; });
        T.stubNative('enableConsole');
        wx.setEnableDebug({ enableDebug: true });
        wx.setEnableDebug(undefined);
        wx.setEnableDebug({ fail: function () {} });
        T.eq(timers.length, 0, 'no success or complete: nothing is scheduled');
        wx.setEnableDebug({ complete: function () {} });
        T.eq(timers.length, 1);
    });

    T.test('objects announce themselves, their commands and their end, once', function () {
        var sent = W.captureShell();
        var button = wx.createFeedbackButton({ type: 'text', text: 'Hi', style: { left: 1, top: 2, color: '#fff', bogus: 3 } });
        var id = W.lastObject(sent, 'Button');
        T.ok(id > 0);
        T.same(sent[0], { name: 'RTObjCreate', value: { type: 'Button', obj: id, data: {
            type: 'text', text: 'Hi', image: '', style: { left: 1, top: 2, color: '#fff' } } } });
        button.text = 'Hello';
        button.text = 'Hello';
        button.style.top = 5;
        button.show();
        button.destroy();
        button.destroy();
        button.hide();
        button.text = 'gone';
        T.same(sent.slice(1), [
            { name: 'RTObjMsg', value: { obj: id, cmd: 'prop', data: { prop: 'text', value: 'Hello' } } },
            { name: 'RTObjMsg', value: { obj: id, cmd: 'style', data: { prop: 'top', value: 5 } } },
            { name: 'RTObjMsg', value: { obj: id, cmd: 'show', data: {} } },
            { name: 'RTObjDestroy', value: { obj: id } },
        ], 'an unchanged value sends nothing; nothing after the end');
        var next = wx.createGameClubButton({});
        T.eq(W.lastObject(sent, 'Button'), id + 1, 'one id counter');
        next.destroy();
    });

    T.test('a task: the shell answers success or fail, then the object ends', function () {
        var sent = W.captureShell();
        var results = [];
        wx.showModal({ title: 'Hi', success: function (r) { results.push(['success', r]); },
            fail: function (r) { results.push(['fail', r]); }, complete: function (r) { results.push(['complete', r]); } });
        var id = W.lastObject(sent, 'ShowModal@');
        T.same(sent[0].value.data, { title: 'Hi' }, 'the options go as data without their functions');
        W.fromShell('RTObjMsg', { obj: id, cmd: 'success', data: { confirm: true } });
        T.same(results, [['success', { confirm: true }], ['complete', { confirm: true }]]);
        T.same(sent[1], { name: 'RTObjDestroy', value: { obj: id } });
        W.fromShell('RTObjMsg', { obj: id, cmd: 'fail', data: {} });
        T.eq(results.length, 2, 'a message for an ended object is dropped');
        wx.login({ fail: function (r) { results.push(['fail', r]); } });
        W.fromShell('RTObjMsg', { obj: W.lastObject(sent, 'Login@'), cmd: 'fail', data: { errMsg: 'no' } });
        T.same(results[2], ['fail', { errMsg: 'no' }]);
    });

    T.test('a global event with an id is answered with one result per listener', function () {
        var sent = W.captureShell();
        var lines = T.captureConsole();
        function answer(data) { return data.n + 1; }
        function thrower() { throw new Error('listener fails'); }
        function nothing() {}
        wx.onCustomEvent('ask', answer);
        wx.onCustomEvent('ask', thrower);
        wx.onCustomEvent('ask', nothing);
        W.fromShell('RTGlobalEvent', { cmd: 'custom.ask', id: 7, data: { n: 1 } });
        T.same(sent, [{ name: 'RTGlobalCallback', value: { cmd: 'custom.ask', id: 7, ret: [2, null, null] } }],
            'undefined (JSON null) for the listener that threw and the one that answered nothing');
        T.eq(lines.length, 1, 'the throw is logged');
        W.fromShell('RTGlobalEvent', { cmd: 'custom.nobody', id: 8 });
        T.same(sent[1].value, { cmd: 'custom.nobody', id: 8, ret: [] });
        wx.offCustomEvent('ask');
    });

    T.test('shell messages that are not JSON or lack members are ignored with an error line', function () {
        var sent = W.captureShell();
        var lines = T.captureConsole();
        var bad = [
            'not json',
            JSON.stringify({ functionName: 'RTObjMsg', value: 'not json' }),
            JSON.stringify({ functionName: 'RTObjMsg', value: JSON.stringify({ cmd: 'x' }) }),
            JSON.stringify({ functionName: 'RTGlobalEvent', value: JSON.stringify({ id: 1 }) }),
            JSON.stringify({ functionName: 'RTGlobalEvent', value: 5 }),
        ];
        bad.forEach(function (text) { velmo_native.invokeCallback(text); });
        T.eq(lines.length, bad.length, JSON.stringify(lines));
        T.ok(lines.every(function (l) { return l.level === 'error'; }));
        velmo_native.invokeCallback(JSON.stringify({ functionName: 'somethingElse', value: 'x' }));
        velmo_native.invokeCallback(JSON.stringify({ functionName: 'RTObjMsg', value: JSON.stringify({ obj: 99999, cmd: 'x' }) }));
        T.eq(lines.length, bad.length, 'other names and unknown objects are dropped quietly');
        T.same(sent, []);
    });

    T.finish();
})();
