// The window's XMLHttpRequest over recording stand-ins of loadResource, loadResourceSync,
// readResource and abortNetworkTask: the event sequences, joining, error statuses and abort.
(function () {
    var T = VelmoTest;

    // Stubs the native requests; each request's callbacks object is kept for firing its events.
    function useRequests() {
        var fake = { async: [], sync: [], reads: [], aborted: [], nextId: 7, syncAnswer: null };
        T.stubNative('loadResource', function () {
            fake.async.push(Array.prototype.slice.call(arguments));
            return fake.nextId++;
        });
        T.stubNative('loadResourceSync', function () {
            var args = Array.prototype.slice.call(arguments);
            fake.sync.push(args);
            if (fake.syncAnswer)
                fake.syncAnswer(args[5]);
        });
        T.stubNative('readResource', function (url, callbacks, binary, async) {
            fake.reads.push([url, binary, async]);
            callbacks.onSuccess('content of ' + url);
        });
        T.stubNative('abortNetworkTask', function (id) { fake.aborted.push(id); });
        return fake;
    }
    // An XHR whose events are recorded as "type:readyState:status".
    function recorded(method, url, async) {
        var xhr = new XMLHttpRequest();
        var events = [];
        ['readystatechange', 'progress', 'load', 'error', 'timeout', 'abort'].forEach(function (type) {
            xhr.addEventListener(type, function () { events.push(type + ':' + xhr.readyState + ':' + xhr.status); });
        });
        xhr.open(method, url, async);
        return { xhr: xhr, events: events };
    }
    var LOADED_200 = ['readystatechange:1:0', 'readystatechange:2:200', 'readystatechange:3:200',
        'progress:3:200', 'readystatechange:4:200', 'load:4:200'];

    T.test('an asynchronous GET reads its file back', function () {
        var fake = useRequests();
        var r = recorded('GET', 'http://h/a.json', true);
        r.xhr.setRequestHeader('X-A', '1');
        r.xhr.setRequestHeader('X-A', '2');
        r.xhr.send();
        T.same(fake.async[0].slice(0, 5), ['http://h/a.json', 'get', '{"X-A":"1, 2"}', '', false]);
        var callbacks = fake.async[0][5];
        callbacks.onHeader('{"ETag":"e1"}', 200);
        callbacks.onSuccess('http://h/a.json', '/cache/a.json');
        T.same(r.events, LOADED_200);
        T.same(fake.reads, [['http://h/a.json', 0, true]]);
        T.eq(r.xhr.responseText, 'content of http://h/a.json');
        T.eq(r.xhr.getResponseHeader('ETag'), 'e1');
        T.eq(r.xhr.getAllResponseHeaders(), 'ETag:e1\r\n');
    });

    T.test('a synchronous GET hears its headers before loading', function () {
        var fake = useRequests();
        fake.syncAnswer = function (callbacks) {
            callbacks.onHeader('{}', 200);
            callbacks.onSuccess('http://h/s.txt', '/cache/s.txt');
        };
        var r = recorded('GET', 'http://h/s.txt');
        r.xhr.send();
        T.same(r.events, LOADED_200);
        T.same(fake.reads, [['http://h/s.txt', 0, false]]);
    });

    T.test('joined GETs make one request and all get status and headers', function () {
        var fake = useRequests();
        var a = recorded('GET', 'http://h/j', true);
        var b = recorded('GET', 'http://h/j', true);
        a.xhr.send();
        b.xhr.send();
        T.eq(fake.async.length, 1);
        fake.async[0][5].onHeader('{"A":"1"}', 200);
        var c = recorded('GET', 'http://h/j', true);
        c.xhr.send();
        fake.async[0][5].onSuccess('http://h/j', '/cache/j');
        [a, b, c].forEach(function (r) {
            T.same(r.events, LOADED_200);
            T.eq(r.xhr.getResponseHeader('A'), '1');
        });
        T.eq(fake.async.length, 1);
    });

    T.test('other methods neither join nor are joined', function () {
        var fake = useRequests();
        var put = recorded('PUT', 'http://h/p', true);
        var get = recorded('GET', 'http://h/p', true);
        var post = recorded('POST', 'http://h/p', true);
        put.xhr.send('body');
        get.xhr.send();
        post.xhr.send(new Uint8Array([1, 2]));
        T.eq(fake.async.length, 3);
        T.eq(fake.async[0][3], 'body');
        T.eq(fake.async[1][3], '', 'a GET sends no body');
        fake.async[0][5].onSuccess('http://h/p', 'put answer');
        T.eq(put.xhr.responseText, 'put answer');
        T.eq(fake.reads.length, 0, 'a PUT body is not read back');
    });

    T.test('an error status loads the body the server sent', function () {
        var fake = useRequests();
        var lines = T.captureConsole();
        var r = recorded('GET', 'http://h/missing', true);
        r.xhr.send();
        fake.async[0][5].onHeader('{}', 404);
        fake.async[0][5].onSuccess('http://h/missing', 'not here');
        T.eq(r.events[r.events.length - 1], 'load:4:404');
        T.eq(r.xhr.responseText, 'not here');
        T.eq(fake.reads.length, 0);
        T.ok(lines.some(function (l) { return l.level === 'error'; }), 'the console line');
    });

    T.test('errors and time-outs', function () {
        var fake = useRequests();
        T.captureConsole();
        var failed = recorded('GET', 'http://h/e', true);
        var timedOut = recorded('GET', 'http://h/t', true);
        failed.xhr.send();
        timedOut.xhr.send();
        fake.async[0][5].onError('{"url":"http://h/e","path":"","code":0}');
        fake.async[1][5].onTimeout('{"url":"http://h/t","path":"","code":0}');
        T.same(failed.events, ['readystatechange:1:0', 'readystatechange:4:0', 'error:4:0']);
        T.same(timedOut.events, ['readystatechange:1:0', 'readystatechange:4:0', 'timeout:4:0']);
        // The entries left the in-flight map: the next GET is sent again.
        recorded('GET', 'http://h/e', true).xhr.send();
        T.eq(fake.async.length, 3);
    });

    T.test('abort stops the request when nobody joined, else only leaves it', function () {
        var fake = useRequests();
        var alone = recorded('GET', 'http://h/alone', true);
        alone.xhr.send();
        alone.xhr.abort();
        T.same(fake.aborted, [7]);
        T.same(alone.events, ['readystatechange:1:0', 'readystatechange:4:0', 'abort:4:0']);

        var a = recorded('GET', 'http://h/shared', true);
        var b = recorded('GET', 'http://h/shared', true);
        a.xhr.send();
        b.xhr.send();
        a.xhr.abort();
        T.same(fake.aborted, [7], 'b still waits');
        fake.async[1][5].onHeader('{}', 200);
        fake.async[1][5].onSuccess('http://h/shared', '/cache/shared');
        T.same(a.events, ['readystatechange:1:0', 'readystatechange:4:0', 'abort:4:0'], 'nothing after abort');
        T.same(b.events, LOADED_200);
    });
    T.finish();
})();
