// window.location, made by the runtime's "launch" from the page URL.
(function () {
    var T = VelmoTest;
    var PARTS = ['href', 'protocol', 'origin', 'host', 'hostname', 'port', 'pathname', 'search', 'hash'];

    function parts(location) {
        return PARTS.map(function (name) { return location[name]; });
    }

    T.test('launch makes the location of the window and the document', function () {
        velmo_native.launch('https://game.example.com/play/index.html');
        T.eq(window.location.href, 'https://game.example.com/play/index.html');
        T.eq(document.location, window.location);
    });

    T.test('the parts of a URL', function () {
        var cases = [
            ['https://game.example.com:8443/a/b/index.html?x=1&y=2#top',
                ['https:', 'https://game.example.com:8443', 'game.example.com:8443', 'game.example.com', '8443',
                    '/a/b/index.html', '?x=1&y=2', '#top']],
            ['http://example.com',
                ['http:', 'http://example.com', 'example.com', 'example.com', '', '/', '', '']],
            ['http://example.com/',
                ['http:', 'http://example.com', 'example.com', 'example.com', '', '/', '', '']],
            ['http://example.com?q=1#h',
                ['http:', 'http://example.com', 'example.com', 'example.com', '', '/', '?q=1', '#h']],
            ['http://example.com/p#frag?not-search',
                ['http:', 'http://example.com', 'example.com', 'example.com', '', '/p', '', '#frag?not-search']],
            ['http://example.com/a?u=http://other/b',
                ['http:', 'http://example.com', 'example.com', 'example.com', '', '/a', '?u=http://other/b', '']],
            ['http://127.0.0.1:8080/index.html',
                ['http:', 'http://127.0.0.1:8080', '127.0.0.1:8080', '127.0.0.1', '8080', '/index.html', '', '']],
            ['index.html?debug',
                ['', '', '', '', '', 'index.html', '?debug', '']],
        ];
        cases.forEach(function (c) {
            velmo_native.launch(c[0]);
            T.same(parts(window.location), [c[0]].concat(c[1]), c[0]);
        });
    });

    T.test('assigning href asks for a reload and leaves the location as it was', function () {
        velmo_native.launch('http://example.com/a.html');
        var reloads = T.stubNative('reload');
        var lines = T.captureConsole();
        window.location.href = 'http://example.com/b.html';
        T.same(reloads, [['http://example.com/b.html']]);
        T.eq(window.location.href, 'http://example.com/a.html');
        T.same(lines, [{ level: 'log', args: ['game reload', 'http://example.com/b.html'] }]);
    });

    T.test('each part setter reloads with the URL it builds', function () {
        var base = 'http://example.com:8080/dir/page.html?x=1#h';
        var cases = [
            ['host', 'other.org:99', 'http://other.org:99/dir/page.html?x=1'],
            ['hostname', 'other.org', 'http://other.org:8080/dir/page.html?x=1'],
            ['port', '9000', 'http://example.com:9000/dir/page.html?x=1'],
            ['port', '', 'http://example.com/dir/page.html?x=1'],
            ['pathname', 'next.html', 'http://example.com:8080/next.html?x=1'],
            ['pathname', '/abs/next.html', 'http://example.com:8080/abs/next.html?x=1'],
            ['search', 'y=2', 'http://example.com:8080/dir/page.html?y=2'],
            ['search', '?z=3', 'http://example.com:8080/dir/page.html?z=3'],
            ['protocol', 'https:', 'https://example.com:8080/dir/page.html?x=1'],
            ['protocol', 'http', 'http://example.com:8080/dir/page.html?x=1'],
        ];
        velmo_native.launch(base);
        var reloads = T.stubNative('reload');
        T.captureConsole();
        cases.forEach(function (c) {
            window.location[c[0]] = c[1];
            T.same(reloads.pop(), [c[2]], c[0] + ' = ' + JSON.stringify(c[1]));
            T.eq(window.location.href, base, 'unchanged after setting ' + c[0]);
        });
    });

    T.test('hostname keeps no port when there was none', function () {
        velmo_native.launch('http://example.com/p');
        var reloads = T.stubNative('reload');
        T.captureConsole();
        window.location.hostname = 'other.org';
        T.same(reloads, [['http://other.org/p']]);
    });

    T.test('a protocol other than http or https is ignored', function () {
        velmo_native.launch('http://example.com/p');
        var reloads = T.stubNative('reload');
        window.location.protocol = 'ftp:';
        T.same(reloads, []);
    });

    T.test('reload asks for a reload with the empty URL', function () {
        velmo_native.launch('http://example.com/p');
        var reloads = T.stubNative('reload');
        window.location.reload();
        T.same(reloads, [['']]);
    });

    T.finish();
})();
