// The window's XMLHttpRequest and the native API's requests inside the running game, against the
// loopback fault server that runNetworkTest.mjs started (its port arrives as an option).
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    function url(path) {
        return 'http://127.0.0.1:' + N.getOption('test.httpPort') + path;
    }
    // Asks the server itself, not through the cache: a request that always goes out.
    function* serverText(path) {
        var text;
        N.httpRequest(url(path), 'get', '', undefined, false, { onSuccess: function (u, body) { text = body; } }, 0);
        yield T.until(function () { return text !== undefined; }, path);
        return text;
    }
    function* hits(path) {
        return Number(yield* serverText('/hits?path=' + path));
    }
    // An XHR whose events are recorded as "type:readyState:status".
    function recorded() {
        var xhr = new XMLHttpRequest();
        var events = [];
        ['readystatechange', 'progress', 'load', 'error', 'timeout', 'abort'].forEach(function (type) {
            xhr.addEventListener(type, function () { events.push(type + ':' + xhr.readyState + ':' + xhr.status); });
        });
        return { xhr: xhr, events: events };
    }
    function finished(r) {
        var last = r.events[r.events.length - 1] || '';
        return /^(load|error|timeout|abort)/.test(last);
    }

    var LOADED_200 = ['readystatechange:1:0', 'readystatechange:2:200', 'readystatechange:3:200',
        'progress:3:200', 'readystatechange:4:200', 'load:4:200'];

    T.test('asynchronous GET', function* () {
        var r = recorded();
        r.xhr.open('GET', url('/res/xa?size=20'), true);
        r.xhr.send();
        yield T.until(function () { return finished(r); }, 'load');
        T.same(r.events, ['readystatechange:1:0', 'readystatechange:2:200', 'readystatechange:3:200',
            'progress:3:200', 'readystatechange:4:200', 'load:4:200']);
        T.eq(r.xhr.responseText, yield* serverText('/res/xa?size=20'));
        T.eq(r.xhr.getResponseHeader('ETag'), '"xa-v1"');
    });

    T.test('synchronous GET hears its headers', function () {
        var r = recorded();
        r.xhr.open('GET', url('/res/xs?size=5'));
        r.xhr.send();
        T.same(r.events, ['readystatechange:1:0', 'readystatechange:2:200', 'readystatechange:3:200',
            'progress:3:200', 'readystatechange:4:200', 'load:4:200']);
    });

    T.test('joined GETs make one request and share status and headers', function* () {
        var a = recorded(), b = recorded();
        a.xhr.open('GET', url('/res/xj?size=7'), true);
        b.xhr.open('GET', url('/res/xj?size=7'), true);
        a.xhr.send();
        b.xhr.send();
        yield T.until(function () { return finished(a) && finished(b); }, 'both loads');
        T.eq(a.xhr.status, 200);
        T.eq(b.xhr.status, 200);
        T.eq(b.xhr.responseText, a.xhr.responseText);
        T.eq(yield* hits('/res/xj'), 1);
    });

    T.test('a PUT is never joined by a GET', function* () {
        var put = recorded(), get = recorded();
        put.xhr.open('PUT', url('/echo'), true);
        get.xhr.open('GET', url('/echo'), true);
        put.xhr.send('body');
        get.xhr.send();
        yield T.until(function () { return finished(put) && finished(get); }, 'both');
        T.eq(JSON.parse(put.xhr.responseText).method, 'PUT');
        T.eq(JSON.parse(get.xhr.responseText).method, 'GET');
    });

    T.test('HEAD loads with its status and headers and an empty body', function* () {
        var r = recorded();
        r.xhr.open('HEAD', url('/res/xh?size=12'), true);
        r.xhr.send();
        yield T.until(function () { return finished(r); }, 'head');
        T.eq(r.events[r.events.length - 1], 'load:4:200');
        T.eq(r.xhr.status, 200);
        T.eq(r.xhr.responseText, '');
        T.eq(r.xhr.getResponseHeader('ETag'), '"xh-v1"');
    });

    T.test('header names have no case, from the server or from the cache', function* () {
        var fresh = recorded();
        fresh.xhr.open('GET', url('/res/xcase?size=4'), false);
        fresh.xhr.send();
        var cached = recorded();
        cached.xhr.open('GET', url('/res/xcase?size=4'), false);
        cached.xhr.send();
        T.eq(yield* hits('/res/xcase'), 1, 'the second is the cached copy');
        [fresh, cached].forEach(function (r, i) {
            var which = i === 0 ? 'fresh' : 'cached';
            ['ETag', 'etag', 'ETAG', 'eTaG'].forEach(function (name) {
                T.eq(r.xhr.getResponseHeader(name), '"xcase-v1"', which + ' ' + name);
            });
            T.eq(r.xhr.getResponseHeader('content-length'), r.xhr.getResponseHeader('Content-Length'), which);
            T.eq(r.xhr.getResponseHeader('X-Not-Sent'), undefined, which + ': a header not sent');
        });
    });

    T.test('a request header set twice in two cases is one header', function () {
        var r = recorded();
        r.xhr.open('POST', url('/echo'), false);
        r.xhr.setRequestHeader('X-Velmo-Twice', 'a');
        r.xhr.setRequestHeader('x-velmo-twice', 'b');
        r.xhr.send('body');
        var sent = JSON.parse(r.xhr.responseText).headers.filter(function (h) {
            return h[0].toLowerCase() === 'x-velmo-twice';
        });
        T.same(sent, [['X-Velmo-Twice', 'a, b']]);
    });

    T.test('a synchronous GET answered by the cache hears 200 and the stored headers', function* () {
        var first = recorded();
        first.xhr.open('GET', url('/res/xsc?size=6'), false);
        first.xhr.send();
        var again = recorded();
        again.xhr.open('GET', url('/res/xsc?size=6'), false);
        again.xhr.send();
        T.eq(yield* hits('/res/xsc'), 1, 'the second is the cached copy');
        T.same(again.events, first.events);
        T.eq(again.xhr.status, 200);
        T.eq(again.xhr.getResponseHeader('ETag'), '"xsc-v1"');
        T.eq(again.xhr.responseText, first.xhr.responseText);
    });

    T.test('a GET whose path has a segment too long for a file name loads and is cached', function* () {
        var name = new Array(247).join('n');
        var path = '/res/' + name + '?size=8';
        var texts = [];
        for (var i = 0; i < 2; i++) {
            var r = recorded();
            r.xhr.open('GET', url(path), true);
            r.xhr.send();
            yield T.until(function () { return finished(r); }, 'long name');
            T.eq(r.events[r.events.length - 1], 'load:4:200');
            texts.push(r.xhr.responseText);
        }
        T.eq(texts[0], yield* serverText(path));
        T.eq(texts[1], texts[0]);
    });

    T.test('404 loads the error body', function* () {
        var r = recorded();
        r.xhr.open('GET', url('/status/404'), true);
        r.xhr.send();
        yield T.until(function () { return finished(r); }, '404');
        T.eq(r.events[r.events.length - 1], 'load:4:404');
        T.ok(r.xhr.responseText.indexOf('VELMO-ERROR-BODY') >= 0, 'the body');
    });

    T.test('a redirect is followed: the events and body of the final answer', function* () {
        var r = recorded();
        r.xhr.open('GET', url('/redirect/302?to=' + encodeURIComponent(url('/res/xr?size=9'))), true);
        r.xhr.send();
        yield T.until(function () { return finished(r); }, 'redirected load');
        T.same(r.events, LOADED_200);
        T.eq(r.xhr.getResponseHeader('ETag'), '"xr-v1"');
        T.eq(r.xhr.responseText, yield* serverText('/res/xr?size=9'));
    });

    T.test('a preload hit loads with status 200 and no headers', function* () {
        var r = recorded();
        // The preload folder (the option preloadPath) holds the file; the server never hears it.
        r.xhr.open('GET', url('/res/preloaded.txt'), true);
        r.xhr.send();
        T.same(r.events, ['readystatechange:1:0'], 'answered in a later tick');
        yield T.until(function () { return finished(r); }, 'preload');
        T.same(r.events, LOADED_200);
        T.eq(r.xhr.getAllResponseHeaders(), '');
        T.eq(r.xhr.responseText, 'from the preload folder\n');
        T.eq(yield* hits('/res/preloaded.txt'), 0);
    });

    // The browser's sequences (recorded by tests/tools/record_xhr_events.mjs) with the game's
    // deviations, which the fixture names, applied.
    function inGame(name, events) {
        var kept = events.filter(function (e) { return !/^(loadstart|loadend):/.test(e); });
        kept = kept.filter(function (e, i) { return !(/^progress:/.test(e) && /^progress:/.test(kept[i - 1] || '')); });
        if (name === 'sync') {
            var done = kept.indexOf('readystatechange:4:200');
            kept.splice(done, 0, 'readystatechange:2:200', 'readystatechange:3:200', 'progress:3:200');
        }
        return kept;
    }

    T.test('event sequences are the browser\'s but for the marked deviations', function* () {
        var recorded = JSON.parse(yield* serverText('/static/xhrEvents.chromium.json'));
        T.same(Object.keys(recorded.deviations), ['all', 'sync', 'joined']);
        // A query of this run's own: copies cached by earlier runs answer nothing here.
        var run = 'run=' + Date.now();
        function caseUrl(path) {
            return url(path) + (path.indexOf('?') < 0 ? '?' : '&') + run;
        }
        T.captureConsole();
        for (var i = 0; i < XhrCases.cases.length; i++) {
            var c = XhrCases.cases[i];
            var recorders = c.start(caseUrl);
            yield T.until(function () { return recorders.every(XhrCases.finished); }, c.name);
            var expected = recorded.cases[c.name].map(function (events) { return inGame(c.name, events); });
            T.same(recorders.map(function (r) { return r.events; }), expected, c.name);
        }
        T.eq(yield* hits('/res/case-joined'), 1, 'joined GETs make one request');
        T.eq(yield* hits('/res/preloaded.txt'), 0, 'the preload folder answers');
    });

    T.test('abort ends with abort and nothing after', function () {
        var r = recorded();
        r.xhr.open('GET', url('/stallhead'), true);
        r.xhr.send();
        r.xhr.abort();
        for (var i = 0; i < 20; i++)
            T.advance();
        T.same(r.events, ['readystatechange:1:0', 'readystatechange:4:0', 'abort:4:0']);
    });

    T.test('native requests: methods and bodies', function* () {
        var results = {};
        function send(name, method, body) {
            N.loadResource(url('/echo?' + name), method, '', body, false, {
                onSuccess: function (u, text) { results[name] = JSON.parse(text); },
                onError: function (e) { results[name] = { error: e }; },
            }, 0);
        }
        send('post', 'Post', 'x');
        send('delete', 'delete', undefined);
        send('typed', 'post', new Uint32Array(4));
        send('nul', 'post', 'a\u0000b');
        send('connect', 'CONNECT', undefined);
        yield T.until(function () { return Object.keys(results).length === 5; }, 'five answers');
        T.eq(results.post.method, 'POST');
        T.eq(results['delete'].method, 'DELETE');
        T.eq(results.typed.bodyLength, 16);
        T.eq(results.nul.bodyLength, 3);
        T.eq(JSON.parse(results.connect.error).code, 0);
        N.abortNetworkTask(-1);
    });

    T.test('httpRequest of a cached URL reaches the server', function* () {
        var done = false;
        N.loadResource(url('/res/xc?size=3'), { onSuccess: function () { done = true; } });
        yield T.until(function () { return done; }, 'cached');
        yield* serverText('/res/xc?size=3');
        T.eq(yield* hits('/res/xc'), 2);
    });
    T.finish();
})();
