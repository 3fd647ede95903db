// Large replies reach the game whole and exact (mode 2; this run sets httpCacheEntryLimitMiB=1):
// bodies of 6 MiB, past the size from which text reaches scripts in pieces, read by
// XMLHttpRequest and wx.request as text, JSON and ArrayBuffer; replies the cache does not keep
// (no-store, or past its entry limit) come to an XMLHttpRequest as the body itself, in the form
// each request asked for.
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var SIZE = 6 * 1024 * 1024;

    function url(query) {
        return 'http://127.0.0.1:' + N.getOption('test.httpPort') + '/json?size=' + SIZE + '&' + query;
    }
    // The server's JSON body of SIZE bytes (tests/support/http_fault_server.py, /json).
    var expected = (function () {
        var item = '"' + 'a'.repeat(1000) + '",';
        var count = Math.floor((SIZE - 4) / item.length);
        var tail = SIZE - 1 - count * item.length - 1;
        return '[' + item.repeat(count) + '"' + 'z'.repeat(Math.max(0, tail - 2)) + '"]';
    })();
    function sameBytes(buffer) {
        var bytes = new Uint8Array(buffer);
        if (bytes.length !== expected.length)
            return 'length ' + bytes.length;
        for (var i = 0; i < bytes.length; i++) {
            if (bytes[i] !== expected.charCodeAt(i))
                return 'byte ' + i;
        }
        return 'same';
    }
    function xhr(query, type) {
        var r = { events: [] };
        r.xhr = new XMLHttpRequest();
        ['load', 'error', 'timeout'].forEach(function (name) {
            r.xhr.addEventListener(name, function () { r.events.push(name); });
        });
        r.xhr.open('GET', url(query), true);
        r.xhr.responseType = type;
        r.xhr.send();
        return r;
    }

    var KINDS = [
        ['no-store', 'cc=no-store'],
        ['past the cache limit', 'cc=max-age=600'],
        ['gzip-coded, no-store', 'cc=no-store&gzip=1'],
    ];

    T.test('XMLHttpRequest: a large reply as text and as an ArrayBuffer, at once', function* () {
        for (var i = 0; i < KINDS.length; i++) {
            var text = xhr(KINDS[i][1] + '&n=x' + i, '');
            var bytes = xhr(KINDS[i][1] + '&n=x' + i, 'arraybuffer');
            yield T.until(function () { return text.events.length > 0 && bytes.events.length > 0; }, KINDS[i][0]);
            T.same([text.events, bytes.events], [['load'], ['load']], KINDS[i][0]);
            T.ok(text.xhr.responseText === expected, KINDS[i][0] + ': the text whole (' + text.xhr.responseText.length + ')');
            T.eq(sameBytes(bytes.xhr.response), 'same', KINDS[i][0] + ': the bytes whole');
            T.eq(JSON.parse(text.xhr.responseText).length, expected.split('",').length, KINDS[i][0] + ': JSON');
        }
    });

    T.test('wx.request: a large reply as text, JSON and an ArrayBuffer', function* () {
        var got = {};
        [['text', 'text', 'text'], ['json', 'json', 'text'], ['arraybuffer', 'text', 'arraybuffer']].forEach(function (c) {
            wx.request({
                url: url('cc=no-store&n=w' + c[0]),
                dataType: c[1],
                responseType: c[2],
                success: function (r) { got[c[0]] = r.data; },
                fail: function (r) { got[c[0]] = 'failed: ' + r.errMsg; },
            });
        });
        yield T.until(function () { return Object.keys(got).length === 3; }, 'three answers');
        T.ok(got.text === expected, 'the text whole');
        T.ok(Array.isArray(got.json) && got.json.length === expected.split('",').length &&
             got.json[0] === 'a'.repeat(1000), 'the JSON parsed');
        T.eq(sameBytes(got.arraybuffer), 'same', 'the bytes whole');
    });

    T.finish();
})();
