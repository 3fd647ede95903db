// A canvas added to the page at its first size and sized afterwards, as a page's own canvas is:
// the screen shows it at the size it was given, not at the size it had when it became main.
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    T.test('the main canvas sized after it was added shows at that size', function () {
        T.eq(VelmoTestHost.loadPage(VELMO_GLUE_PAGE), true);
        var canvas = document.createElement('canvas');
        document.body.appendChild(canvas);
        canvas.width = 640;
        canvas.height = 480;
        T.same([N.getCanvasStyleWidth(), N.getCanvasStyleHeight()], [640, 480]);
        T.eq(canvas.style.width, '640');
    });

    T.finish();
})();
