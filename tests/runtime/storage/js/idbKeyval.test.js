// idb-keyval (its UMD build, loaded before this file as the global idbKeyval) over the window's
// indexedDB: a real client's promise-based use of requests and transaction events.
(function () {
    var T = VelmoTest;
    var K = idbKeyval;

    T.test('clear, set and get', function () {
        awaitSettled(K.clear());
        awaitSettled(K.set('hello', 'world'));
        awaitSettled(K.set('object', { nested: [1, 2, { three: 3 }] }));
        awaitSettled(K.set(42, true));
        T.eq(awaitSettled(K.get('hello')), 'world');
        T.same(awaitSettled(K.get('object')), { nested: [1, 2, { three: 3 }] });
        T.eq(awaitSettled(K.get(42)), true);
        T.eq(awaitSettled(K.get('missing')), undefined);
    });

    T.test('keys, values and entries agree', function () {
        T.same(awaitSettled(K.keys()), [42, 'hello', 'object']);
        T.same(awaitSettled(K.values()), [true, 'world', { nested: [1, 2, { three: 3 }] }]);
        T.same(awaitSettled(K.entries())[1], ['hello', 'world']);
    });

    T.test('update and del', function () {
        awaitSettled(K.update('counter', function (old) { return (old || 0) + 1; }));
        awaitSettled(K.update('counter', function (old) { return (old || 0) + 1; }));
        T.eq(awaitSettled(K.get('counter')), 2);
        awaitSettled(K.del('hello'));
        T.eq(awaitSettled(K.get('hello')), undefined);
        T.same(awaitSettled(K.keys()), [42, 'counter', 'object']);
    });

    T.test('a store of its own database', function () {
        var store = K.createStore('second-db', 'second-store');
        awaitSettled(K.clear(store));
        awaitSettled(K.setMany([['a', 1], ['b', 2]], store));
        T.same(awaitSettled(K.getMany(['a', 'b', 'c'], store)), [1, 2, undefined]);
        T.same(awaitSettled(K.keys()), [42, 'counter', 'object'], 'the default store is untouched');
        awaitSettled(K.clear());
        T.same(awaitSettled(K.keys()), []);
    });

    T.finish();
})();
