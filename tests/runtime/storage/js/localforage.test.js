// localforage (its UMD build, loaded before this file as the global localforage): over the window's
// storage objects it can use its localStorage driver. Its IndexedDB driver asks for IDBKeyRange,
// which the window does not have, so it is not offered.
(function () {
    var T = VelmoTest;

    T.test('the localStorage driver is the one it can use', function () {
        T.eq(localforage.supports(localforage.INDEXEDDB), false);
        T.eq(localforage.supports(localforage.LOCALSTORAGE), true);
        awaitSettled(localforage.setDriver(localforage.LOCALSTORAGE));
        T.eq(localforage.driver(), localforage.LOCALSTORAGE);
    });

    T.test('set, get and remove', function () {
        T.same(awaitSettled(localforage.setItem('profile', { name: 'ann', scores: [3, 1] })), { name: 'ann', scores: [3, 1] });
        awaitSettled(localforage.setItem('count', 7));
        T.same(awaitSettled(localforage.getItem('profile')), { name: 'ann', scores: [3, 1] });
        T.eq(awaitSettled(localforage.getItem('count')), 7);
        T.eq(localStorage.getItem('localforage/count'), '7', 'kept under its prefix');
        awaitSettled(localforage.removeItem('profile'));
        T.eq(awaitSettled(localforage.getItem('profile')), null);
        awaitSettled(localforage.removeItem('count'));
    });

    T.finish();
})();
