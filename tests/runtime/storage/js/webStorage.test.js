// The window's localStorage and sessionStorage inside the running game, over the storage system.
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    localStorage.clear();
    sessionStorage.clear();

    T.test('each storage object has exactly its four methods', function () {
        [localStorage, sessionStorage].forEach(function (storage) {
            T.same(Object.getOwnPropertyNames(Object.getPrototypeOf(storage)).sort(),
                ['clear', 'constructor', 'getItem', 'removeItem', 'setItem']);
            T.eq(storage.length, undefined, 'no length');
            T.eq(storage.key, undefined, 'no key()');
        });
    });

    T.test('a missing key reads as null from both storages', function () {
        T.eq(localStorage.getItem('never set'), null);
        T.eq(sessionStorage.getItem('never set'), null);
    });

    T.test('a missing value stores "undefined" and a missing key reads the key "undefined"', function () {
        localStorage.setItem('no value');
        T.eq(localStorage.getItem('no value'), 'undefined');
        localStorage.setItem(undefined, 'under undefined');
        T.eq(localStorage.getItem(), 'under undefined');
        sessionStorage.setItem('no value');
        T.eq(sessionStorage.getItem('no value'), 'undefined');
        T.eq(N.localStorageGetItem(), 'under undefined', 'the native call reads it the same way');
    });

    T.test('quotes, keywords, NUL and wide characters round-trip', function () {
        var texts = ['it\'s "quoted"', 'back\\slash', '\'; DROP TABLE data; --', 'a\u0000b', '\u4e2d\u6587 \ud83d\ude00', ''];
        texts.forEach(function (text, i) {
            localStorage.setItem(text, text + '#' + i);
            sessionStorage.setItem(text, text + '#' + i);
        });
        texts.forEach(function (text, i) {
            T.eq(localStorage.getItem(text), text + '#' + i, 'local ' + JSON.stringify(text));
            T.eq(sessionStorage.getItem(text), text + '#' + i, 'session ' + JSON.stringify(text));
        });
    });

    // A browser's storage keeps a string's UTF-16 units whatever they are.
    var unitTexts = ['\ud800x', '\udc00', '\ude00\ud83d', '\ud83d\ude00', 'a\u0000b', 'plain', '\u4e2d\u6587'];
    function unitsOf(text) {
        return Array.prototype.map.call(text, function (c) { return c.charCodeAt(0); });
    }

    T.test('lone surrogates, pairs, NUL and wide characters come back unit for unit', function () {
        T.eq(unitTexts[0].length, 2);
        localStorage.clear();
        [['localStorage', localStorage], ['sessionStorage', sessionStorage]].forEach(function (named) {
            unitTexts.forEach(function (text) { named[1].setItem(text, text + '#'); });
            unitTexts.forEach(function (text) {
                T.same(unitsOf(named[1].getItem(text)), unitsOf(text + '#'), named[0] + ' ' + JSON.stringify(text));
            });
        });
        var keys = JSON.parse(N.localStorageGetItemKeyList()).keys;
        T.same(keys.map(unitsOf).sort(), unitTexts.map(unitsOf).sort(), 'the key list');
        T.eq(localStorage.getItem('\ud800'), null, 'a lone surrogate is not its neighbour\'s key');
        localStorage.removeItem('\ud800x');
        T.eq(localStorage.getItem('\ud800x'), null, 'removed by its own key');
        localStorage.clear();
        sessionStorage.clear();
    });

    T.test('values are texts: numbers and objects arrive as their strings', function () {
        localStorage.setItem('n', 42);
        localStorage.setItem('o', { a: 1 });
        T.eq(localStorage.getItem('n'), '42');
        T.eq(localStorage.getItem('o'), '[object Object]');
    });

    T.test('remove and clear', function () {
        localStorage.setItem('gone', 'x');
        localStorage.removeItem('gone');
        T.eq(localStorage.getItem('gone'), null);
        sessionStorage.setItem('gone', 'x');
        sessionStorage.clear();
        T.eq(sessionStorage.getItem('gone'), null);
        T.eq(sessionStorage.getItem('n'), null);
        T.eq(localStorage.getItem('n'), '42', 'clearing sessionStorage leaves localStorage');
    });

    T.test('the key list is the exact document of the suite', function () {
        localStorage.clear();
        localStorage.setItem('b', '2');
        localStorage.setItem('a', new Array(1024).join('x'));
        T.eq(N.localStorageGetItemKeyList(), '{"limitSize":10240,"currentSize":1,"keys":["a","b"]}');
        var info = JSON.parse(N.localStorageGetItemKeyList());
        T.same(Object.keys(info), ['limitSize', 'currentSize', 'keys']);
        localStorage.clear();
        T.eq(N.localStorageGetItemKeyList(), '{"limitSize":10240,"currentSize":0,"keys":[]}');
    });

    T.test('a setItem past limitSize throws the quota error and stores nothing; clear makes room', function () {
        var mib = new Array(1024 * 1024 + 1).join('x');
        [['localStorage', localStorage], ['sessionStorage', sessionStorage]].forEach(function (named) {
            var name = named[0], storage = named[1];
            storage.clear();
            for (var i = 0; i < 9; i++)
                storage.setItem('big' + i, mib);
            var error = T.thrown(function () { storage.setItem('big9', mib + mib); }, name);
            T.eq(error.name, 'QuotaExceededError', name);
            T.eq(error.code, 22, name);
            T.eq(storage.getItem('big9'), null, name + ': nothing stored');
            T.eq(storage.getItem('big0'), mib, name + ': what was there stays');
            storage.setItem('big0', 'small');
            storage.setItem('big9', mib);
            T.eq(storage.getItem('big9'), mib, name + ': room made by a smaller value is used');
            storage.removeItem('big9');
            storage.removeItem('big1');
            storage.setItem('big0', mib + mib);
            T.eq(storage.getItem('big0').length, 2 * mib.length, name + ': room made by a removal is used');
            storage.clear();
            storage.setItem('after', mib + mib);
            T.eq(storage.getItem('after').length, 2 * mib.length, name + ': the whole limit again after clear');
            storage.clear();
        });
        T.eq(JSON.parse(N.localStorageGetItemKeyList()).currentSize, 0);
    });

    // A text of 100 million characters (one byte each, and three bytes each as UTF-8) is refused
    // by its length before it is copied: the process does not grow by the copies.
    T.test('an item far past the limit is refused without copying it', function () {
        var H = VelmoTestHost;
        var texts = { 'Latin': 'x'.repeat(100 * 1000 * 1000), 'Chinese': '\u4e2d'.repeat(50 * 1000 * 1000) };
        Object.keys(texts).forEach(function (kind) {
            var text = texts[kind];
            T.eq(text.charAt(7), kind === 'Latin' ? 'x' : '\u4e2d', 'the text is made before measuring');
            [['localStorage', localStorage], ['sessionStorage', sessionStorage]].forEach(function (named) {
                var before = H.residentKiB();
                H.peakResidentKiB();
                var error = T.thrown(function () { named[1].setItem('huge', text); }, named[0]);
                var grown = H.peakResidentKiB() - before;
                T.eq(error.name, 'QuotaExceededError', named[0] + ', ' + kind);
                T.eq(named[1].getItem('huge'), null, named[0] + ', ' + kind + ': nothing stored');
                T.ok(grown < 32 * 1024, named[0] + ', ' + kind + ': the process grew by ' + grown + ' KiB at most');
            });
        });
    });

    T.finish();
})();
