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
        localStorage.clear();
        var mib = new Array(1024 * 1024 + 1).join('x');
        for (var i = 0; i < 9; i++)
            localStorage.setItem('big' + i, mib);
        var error = T.thrown(function () { localStorage.setItem('big9', mib + mib); });
        T.eq(error.name, 'QuotaExceededError');
        T.eq(error.code, 22);
        T.eq(localStorage.getItem('big9'), null, 'nothing stored');
        T.eq(localStorage.getItem('big0'), mib, 'what was there stays');
        localStorage.setItem('big0', 'small');
        localStorage.setItem('big9', mib);
        T.eq(localStorage.getItem('big9'), mib, 'room made by a smaller value is used');
        localStorage.clear();
        T.eq(JSON.parse(N.localStorageGetItemKeyList()).currentSize, 0);
        localStorage.setItem('after', mib + mib);
        T.eq(localStorage.getItem('after').length, 2 * mib.length, 'the whole limit again after clear');
        localStorage.clear();
    });

    T.finish();
})();
