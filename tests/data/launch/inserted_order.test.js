// Hands inserted_order.html (the option test.page) to the document, waits frame by frame until
// the four scripts it inserts have told their load or error, and holds what they heard to the
// order a browser runs them in.
(function () {
    var T = VelmoTest;
    T.test('scripts inserted with async = false run in the order they were inserted', function* () {
        T.eq(VelmoTestHost.loadPage(velmo_native.getOption('test.page')), true);
        yield T.until(function () {
            return typeof orderHeard !== 'undefined' && orderHeard.length === 7;
        }, 'the inserted scripts');
        T.same(orderHeard, ['async ran', 'async load', 'engine ran', 'engine load', 'missing error',
            'game ran, engine ready true', 'game load']);
    });
    T.finish();
})();
