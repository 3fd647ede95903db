// The script side of ExternalInterface and what a downloaded page (mode 0) gets besides.
(function () {
    var T = VelmoTest;

    function fakeFramework() {
        var framework = { added: [], called: [] };
        framework.ExternalInterface = {
            addCallback: function (name, f) { framework.added.push([name, f]); },
            call: function (name, value) { framework.called.push([name, value]); },
        };
        return framework;
    }

    T.test('call sends one JSON message to the shell', function () {
        var sent = T.stubNative('sendInfoToPlugin');
        ExternalInterface.call('@onClickLogin', '{"a":1}');
        T.eq(sent.length, 1);
        T.same(JSON.parse(sent[0][0]), { functionName: '@onClickLogin', value: '{"a":1}' });
        T.eq(sent[0][0], '{"functionName":"@onClickLogin","value":"{\\"a\\":1}"}');
    });

    T.test('without the framework a message calls the window function of its name', function () {
        var got = [];
        T.setGlobal('onUserInfo', function (value) { got.push([value, this === window]); });
        velmo_native.invokeCallback('{"functionName":"onUserInfo","value":"{\\"uid\\":\\"7\\"}"}');
        T.same(got, [['{"uid":"7"}', true]]);
    });

    T.test('a message for a missing window function is logged', function () {
        var lines = T.captureConsole();
        velmo_native.invokeCallback('{"functionName":"noSuchHandler","value":""}');
        T.same(lines, [{ level: 'error', args: ['window["noSuchHandler"] is undefined!'] }]);
    });

    T.test('with the framework, messages, callbacks and the started signal go to it', function () {
        var framework = fakeFramework();
        T.setGlobal('velmo', framework);
        var received = T.stubNative('receivedPluginInfo');
        var text = '{"functionName":"sendToJS","value":"hi"}';
        velmo_native.invokeCallback(text);
        T.same(received, [[text]]);
        function onLogout() {}
        ExternalInterface.addCallback('onLogout', onLogout);
        T.same(framework.added, [['onLogout', onLogout]]);
        closeLoadingView();
        T.same(framework.called, [['@velmoCustomGameStarted', '1']]);
    });

    T.test('without the framework, addCallback and closeLoadingView do nothing', function () {
        var sent = T.stubNative('sendInfoToPlugin');
        ExternalInterface.addCallback('x', function () {});
        closeLoadingView();
        T.same(sent, []);
    });

    T.test('getSystemInfo answers the parsed system information', function () {
        var info = getSystemInfo();
        T.ok(info !== null && typeof info === 'object', 'an object, not the native text');
        T.eq(typeof info.language, 'string');
        T.eq(velmo_native.getSystemInfo, getSystemInfo, 'the native object answers the same');
    });

    T.test('nativeLoadArchive opens a downloaded package', function () {
        var cases = [
            // status, archive opens, expected callback
            [200, true, 'success'],
            [200, false, 'error'],
            [404, true, 'error'],
        ];
        cases.forEach(function (c) {
            var requests = T.stubNative('loadResource');
            var opened = T.stubNative('loadArchive', function () { return c[1]; });
            var lines = T.captureConsole();
            var outcome = [];
            nativeLoadArchive('http://cdn/pack.zip', {
                success: function () { outcome.push('success'); },
                error: function () { outcome.push('error'); },
            });
            T.eq(requests[0][0], 'http://cdn/pack.zip');
            var callbacks = requests[0][1];
            callbacks.onHeader('{}', c[0]);
            callbacks.onSuccess('http://cdn/pack.zip', '/cache/pack.zip');
            T.same(outcome, [c[2]], 'status ' + c[0] + ', opens ' + c[1]);
            T.same(opened.map(function (a) { return a[0]; }), c[0] === 200 ? ['/cache/pack.zip'] : []);
            if (c[0] !== 200)
                T.same(lines[0].args, ['Downloading http://cdn/pack.zip FAILED. errorCode: 404']);
        });
    });

    T.test('nativeLoadArchive reports a failed download; missing callbacks are skipped', function () {
        var requests = T.stubNative('loadResource');
        var lines = T.captureConsole();
        var failed = 0;
        nativeLoadArchive('http://cdn/a.zip', { error: function () { failed++; } });
        requests[0][1].onError('{"url":"http://cdn/a.zip","path":"","code":-1001}');
        T.eq(failed, 1);
        T.same(lines[0].args, ['Downloading http://cdn/a.zip FAILED. errorCode: -1001']);
        nativeLoadArchive('http://cdn/b.zip');
        requests[1][1].onHeader('{}', 200);
        requests[1][1].onSuccess('http://cdn/b.zip', '/cache/b.zip');
        requests[1][1].onError('{"url":"http://cdn/b.zip","code":500}');
    });

    T.finish();
})();
