// "onHtmlLoaded": the page-loaded events in their order.
(function () {
    var T = VelmoTest;

    T.test('the document starts loading', function () {
        T.eq(document.readyState, 'loading');
    });

    T.test('events arrive in order, handlers only where the page expects them', function () {
        var order = [];
        function record(where) {
            return function (event) { order.push(where + ' ' + event.type + ' ' + document.readyState); };
        }
        document.addEventListener('readystatechange', record('document listener'));
        document.onreadystatechange = record('document handler');
        document.addEventListener('DOMContentLoaded', record('document listener'));
        document.onDOMContentLoaded = record('document handler (not called)');
        window.addEventListener('DOMContentLoaded', record('window listener'));
        T.setGlobal('onDOMContentLoaded', record('window handler (not called)'));
        window.addEventListener('load', record('window listener'));
        T.setGlobal('onload', record('window handler'));
        var lines = T.captureConsole();

        velmo_native.onHtmlLoaded();

        T.same(lines, [{ level: 'log', args: ['onHtmlLoaded'] }]);
        T.same(order, [
            'document handler readystatechange interactive',
            'document listener readystatechange interactive',
            'document listener DOMContentLoaded interactive',
            'window listener DOMContentLoaded interactive',
            'document handler readystatechange complete',
            'document listener readystatechange complete',
            'window handler load complete',
            'window listener load complete',
        ]);
    });

    T.test('setting the same ready state again dispatches nothing', function () {
        var count = 0;
        document.addEventListener('readystatechange', function () { count++; });
        document.readyState = 'complete';
        T.eq(count, 0);
    });

    T.finish();
})();
