// Prints what a killed writer left: the localStorage keys whose values are as written, and the
// indexedDB keys whose records are as written, as "ls-kept <JSON>" and "idb-kept <JSON>".
(function () {
    var T = VelmoTest;
    var host = VelmoTestHost;
    T.test('what the writer left is whole', function () {
        var keys = JSON.parse(velmo_native.localStorageGetItemKeyList()).keys;
        var lsKept = keys.filter(function (key) {
            return localStorage.getItem(key) === 'value ' + key.slice(2);
        });
        T.eq(lsKept.length, keys.length, 'no value differs from what was written');
        host.print('ls-kept ' + JSON.stringify(lsKept));

        var records = null;
        var open = indexedDB.open('durable', 1);
        open.onsuccess = function () {
            var store = open.result.transaction('items').objectStore('items');
            var keysRequest = store.getAllKeys();
            var valuesRequest = store.getAll();
            valuesRequest.onsuccess = function () {
                records = keysRequest.result.map(function (key, i) { return [key, valuesRequest.result[i]]; });
            };
        };
        for (var i = 0; i < 30 && records === null; i++)
            T.advance(1);
        T.ok(records !== null, 'the records were read');
        var idbKept = records.filter(function (pair) {
            return pair[1].n === Number(pair[0].slice(3)) && pair[1].text === 'record ' + pair[1].n;
        }).map(function (pair) { return pair[0]; });
        T.eq(idbKept.length, records.length, 'no record differs from what was written');
        host.print('idb-kept ' + JSON.stringify(idbKept));
    });
    T.finish();
})();
