// The page set inside the running game: the page's scripts note what ran and when (a write in the
// head, getElementById after a write, a script in svg, DOMContentLoaded and load), and the notes
// equal those headless Chromium made of the same page (pages/pageSet.log.json, recorded by
// tests/tools/recordPageSet.mjs).
(function () {
    var T = VelmoTest;

    T.test('the page set runs in the browser\'s order', function () {
        T.eq(VelmoTestHost.loadPage(VELMO_PAGE_SET), true);
        T.advance(2);
        T.same(window.pageLog, PAGE_SET_LOG);
        T.eq(document.body.getAttribute('data-log'), JSON.stringify(PAGE_SET_LOG), 'the load listener ran');
    });

    T.finish();
})();
