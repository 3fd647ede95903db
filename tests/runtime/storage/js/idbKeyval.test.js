// idb-keyval (its UMD build, loaded before this file as the global idbKeyval) over the window's
// indexedDB: a real client's promise-based use of requests and transaction events.
(function () {
    var T = VelmoTest;
    var K = idbKeyval;

    // Frames until the promise settles; answers {value} or {error}.
    function await_(promise) {
        var outcome = null;
        promise.then(function (value) { outcome = { value: value }; },
            function (error) { outcome = { error: error }; });
        for (var i = 0; i < 60 && outcome === null; i++)
            T.advance(1);
        if (outcome === null)
            throw new Error('the promise never settled');
        if (outcome.error !== undefined)
            throw new Error('rejected: ' + outcome.error);
        return outcome.value;
    }

    T.test('clear, set and get', function () {
        await_(K.clear());
        await_(K.set('hello', 'world'));
        await_(K.set('object', { nested: [1, 2, { three: 3 }] }));
        await_(K.set(42, true));
        T.eq(await_(K.get('hello')), 'world');
        T.same(await_(K.get('object')), { nested: [1, 2, { three: 3 }] });
        T.eq(await_(K.get(42)), true);
        T.eq(await_(K.get('missing')), undefined);
    });

    T.test('keys, values and entries agree', function () {
        T.same(await_(K.keys()), [42, 'hello', 'object']);
        T.same(await_(K.values()), [true, 'world', { nested: [1, 2, { three: 3 }] }]);
        T.same(await_(K.entries())[1], ['hello', 'world']);
    });

    T.test('update and del', function () {
        await_(K.update('counter', function (old) { return (old || 0) + 1; }));
        await_(K.update('counter', function (old) { return (old || 0) + 1; }));
        T.eq(await_(K.get('counter')), 2);
        await_(K.del('hello'));
        T.eq(await_(K.get('hello')), undefined);
        T.same(await_(K.keys()), [42, 'counter', 'object']);
    });

    T.test('a store of its own database', function () {
        var store = K.createStore('second-db', 'second-store');
        await_(K.clear(store));
        await_(K.setMany([['a', 1], ['b', 2]], store));
        T.same(await_(K.getMany(['a', 'b', 'c'], store)), [1, 2, undefined]);
        T.same(await_(K.keys()), [42, 'counter', 'object'], 'the default store is untouched');
        await_(K.clear());
        T.same(await_(K.keys()), []);
    });

    T.finish();
})();
