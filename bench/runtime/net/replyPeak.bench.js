// One large reply read one way, inside the running game (mode 2), for reply_peak_bench
// (ReplyPeakBench.cpp), which runs a process per case and measures its peak resident memory. The
// options: bench.case, how the reply is read ("xhr-text", "xhr-json" for JSON.parse of the
// text, "xhr-arraybuffer", "wx-text", "wx-json", "wx-arraybuffer"); bench.path, the reply's path
// on the loopback server; bench.size, the decoded body's length, which the read must find.
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var kind = String(N.getOption('bench.case'));
    var size = Number(N.getOption('bench.size'));
    var url = 'http://127.0.0.1:' + N.getOption('test.httpPort') + N.getOption('bench.path');

    // The length the read found: characters of the text, bytes of the buffer, items of the JSON.
    function measure(value) {
        if (value instanceof ArrayBuffer)
            return value.byteLength;
        if (typeof value === 'string')
            return value.length;
        return Array.isArray(value) ? value.length : -1;
    }

    function viaXhr(done) {
        var xhr = new XMLHttpRequest();
        xhr.open('GET', url, true);
        if (kind === 'xhr-arraybuffer')
            xhr.responseType = 'arraybuffer';
        xhr.onload = function () {
            done(measure(kind === 'xhr-json' ? JSON.parse(xhr.responseText) : xhr.response));
        };
        xhr.onerror = xhr.ontimeout = function () { done('failed'); };
        xhr.send();
    }

    function viaRequest(done) {
        wx.request({
            url: url,
            dataType: kind === 'wx-json' ? 'json' : 'text',
            responseType: kind === 'wx-arraybuffer' ? 'arraybuffer' : 'text',
            success: function (r) { done(measure(r.data)); },
            fail: function (r) { done('failed: ' + r.errMsg); },
        });
    }

    T.test('a reply read as ' + kind, function* () {
        var found;
        (kind.indexOf('xhr-') === 0 ? viaXhr : viaRequest)(function (n) { found = n; });
        yield T.until(function () { return found !== undefined; }, 'the reply');
        if (kind.slice(-4) === 'json')
            T.ok(found > 0, 'the JSON parsed into ' + found + ' items');
        else
            T.eq(found, size, 'the whole reply');
    });

    T.finish();
})();
