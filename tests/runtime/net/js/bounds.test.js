// What a server cannot make a request hold or wait for. This run sets the options
// responseSizeLimitMiB=1 and syncRequestDeadlineMs=1000: a reply past a mebibyte, counted as it
// inflates, ends in "error" whatever the method or mode; a synchronous request to a server that
// never answers gives the game back with "timeout"; a script's own time-out bounds a request
// whose body keeps dripping. Time only guards against a hang; the outcome is what is checked.
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var MIB = 1024 * 1024;

    function url(path) {
        return 'http://127.0.0.1:' + N.getOption('test.httpPort') + path;
    }
    function recorded(method, path, async) {
        var xhr = new XMLHttpRequest();
        var events = [];
        ['load', 'error', 'timeout', 'abort'].forEach(function (type) {
            xhr.addEventListener(type, function () { events.push(type); });
        });
        xhr.open(method, url(path), async);
        return { xhr: xhr, events: events };
    }
    function settled(r) {
        return T.until(function () { return r.events.length > 0; }, 'an ending');
    }

    T.test('a reply past the bound ends in "error", a reply under it loads whole', function* () {
        var cases = [
            // method, path, async, expected ending
            ['GET', '/big?size=' + 64 * MIB + '&n=ga', true, 'error'],
            ['GET', '/big?size=' + 64 * MIB + '&n=gs', false, 'error'],
            ['POST', '/big?size=' + 64 * MIB + '&n=pa', true, 'error'],
            ['GET', '/gzipbomb?size=' + 64 * MIB + '&n=ba', true, 'error'],
            ['POST', '/gzipbomb?size=' + 64 * MIB + '&n=bs', false, 'error'],
            ['GET', '/big?size=' + (MIB - 1000) + '&n=under', true, 'load'],
            ['GET', '/gzipbomb?size=' + (MIB - 1000) + '&n=underz', true, 'load'],
        ];
        for (var i = 0; i < cases.length; i++) {
            var c = cases[i];
            var r = recorded(c[0], c[1], c[2]);
            r.xhr.responseType = 'arraybuffer';
            r.xhr.send(c[0] === 'POST' ? 'x' : undefined);
            yield settled(r);
            T.same(r.events, [c[3]], c.join(' '));
            if (c[3] === 'load')
                T.eq(r.xhr.response.byteLength, MIB - 1000, c[1] + ' whole');
        }
    });

    T.test('a synchronous GET to a server that never answers ends at its own deadline', function () {
        var r = recorded('GET', '/stallhead?n=sync', false);
        var started = Date.now();
        r.xhr.send();
        T.same(r.events, ['timeout'], 'its one ending, before send returned');
        T.ok(Date.now() - started < 30000, 'send gave the game back (hang guard)');
    });

    T.test('xhr.timeout bounds the whole request, not only idle time', function* () {
        // A byte every 100 ms: never idle for 500 ms, and the body needs 100 s.
        var r = recorded('GET', '/res/dripping?size=1000&chunk=1&delay=100&cc=no-store', true);
        r.xhr.timeout = 500;
        r.xhr.send();
        yield settled(r);
        T.same(r.events, ['timeout'], 'its one ending');
    });

    T.finish();
})();
