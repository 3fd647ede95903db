// localforage (its UMD build, loaded before this file as the global localforage): over the window's
// storage objects it can use its localStorage driver. Its IndexedDB driver asks for IDBKeyRange,
// which the window does not have, so it is not offered.
(function () {
    var T = VelmoTest;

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

    T.test('the localStorage driver is the one it can use', function () {
        T.eq(localforage.supports(localforage.INDEXEDDB), false);
        T.eq(localforage.supports(localforage.LOCALSTORAGE), true);
        await_(localforage.setDriver(localforage.LOCALSTORAGE));
        T.eq(localforage.driver(), localforage.LOCALSTORAGE);
    });

    T.test('set, get and remove', function () {
        T.same(await_(localforage.setItem('profile', { name: 'ann', scores: [3, 1] })), { name: 'ann', scores: [3, 1] });
        await_(localforage.setItem('count', 7));
        T.same(await_(localforage.getItem('profile')), { name: 'ann', scores: [3, 1] });
        T.eq(await_(localforage.getItem('count')), 7);
        T.eq(localStorage.getItem('localforage/count'), '7', 'kept under its prefix');
        await_(localforage.removeItem('profile'));
        T.eq(await_(localforage.getItem('profile')), null);
        await_(localforage.removeItem('count'));
    });

    T.finish();
})();
