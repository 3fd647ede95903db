// XMLHttpRequest's cost over the native requests it is made of, inside the running game: 1,000
// GETs of one cached file, each from send to "load", beside 1,000 loadResource calls each
// followed by readResource of the result, in the same run and against the same file. Both wait
// the same frames for their answers (the local answer and the read come in later ticks), so the
// ratio is what the script layer adds. Prints microseconds per request of each side and the
// ratio (target: at most 1.5x), the median of five rounds, sides interleaved.
//
// Run through runNetworkTest.mjs, which starts the loopback server (see CMakeLists.txt:
// `cmake --build build --target network_xhr_bench`). The machine is shared: check `uptime` first.
(function () {
    var N = velmo_native;
    var T = VelmoTest;
    var REQUESTS = Number(N.getOption('bench.requests')) || 1000;
    var url = 'http://127.0.0.1:' + N.getOption('test.httpPort') + '/res/bench?size=20000&cc=max-age=3600';

    function until(done) {
        var limit = Date.now() + 60000;
        while (!done() && Date.now() < limit)
            T.advance();
        if (!done())
            throw new Error('no answer from ' + url);
    }
    function viaXhr() {
        var loaded = false;
        var xhr = new XMLHttpRequest();
        xhr.onload = function () { loaded = xhr.status === 200 && xhr.responseText.length > 0; };
        xhr.open('GET', url, true);
        xhr.send();
        until(function () { return loaded; });
    }
    function viaNative() {
        var content;
        N.loadResource(url, 'get', '', undefined, false, {
            onSuccess: function (u) {
                N.readResource(u, { onSuccess: function (text) { content = text; } }, 0, true);
            },
        }, 0);
        until(function () { return content !== undefined && content.length > 0; });
    }
    function microsEach(one) {
        var start = Date.now();
        for (var i = 0; i < REQUESTS; i++)
            one();
        return (Date.now() - start) * 1000 / REQUESTS;
    }
    function median(values) {
        return values.slice().sort(function (a, b) { return a - b; })[values.length >> 1];
    }

    T.test('bench', function () {
        viaNative();  // the download into the cache; every later GET is answered locally
        var xhr = [], native = [];
        for (var round = 0; round < 5; round++) {
            xhr.push(microsEach(viaXhr));
            native.push(microsEach(viaNative));
        }
        var a = median(xhr), b = median(native);
        VelmoTestHost.print(REQUESTS + ' XHR GETs of a cached 20,000-byte file, send to load: ' + a.toFixed(1) + ' us each');
        VelmoTestHost.print('loadResource + readResource of it: ' + b.toFixed(1) + ' us each; ratio ' + (a / b).toFixed(2) + 'x');
    });
    T.finish();
})();
