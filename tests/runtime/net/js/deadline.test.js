// A server that keeps a request barely moving (a byte every half second: never idle long enough
// for the idle time-out) is cut off at the request deadline, which this run sets to 2 s with the
// option "requestDeadline": an asynchronous and a synchronous XMLHttpRequest end with "timeout",
// and the synchronous one gives the game back then.
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var DRIP = '/res/drip?size=1000&chunk=1&delay=500&cc=no-store';

    function url(path) {
        return 'http://127.0.0.1:' + N.getOption('test.httpPort') + path;
    }
    function recorded(async) {
        var xhr = new XMLHttpRequest();
        var events = [];
        ['load', 'error', 'timeout', 'abort'].forEach(function (type) {
            xhr.addEventListener(type, function () { events.push(type); });
        });
        xhr.open('GET', url(DRIP + '&n=' + (async ? 'a' : 's')), async);
        return { xhr: xhr, events: events };
    }

    T.test('an asynchronous request ends with a timeout at the deadline', function* () {
        var r = recorded(true);
        var started = Date.now();
        r.xhr.send();
        yield T.until(function () { return r.events.length > 0; }, 'the timeout');
        var took = Date.now() - started;
        T.same(r.events, ['timeout'], 'its one ending');
        T.ok(took >= 1500 && took < 30000, 'ended after ' + took + ' ms (the body needs 500 s)');
    });

    T.test('a synchronous request returns with a timeout at the deadline', function () {
        var r = recorded(false);
        var started = Date.now();
        r.xhr.send();
        var took = Date.now() - started;
        T.same(r.events, ['timeout'], 'its one ending, before send returned');
        T.ok(took >= 1500 && took < 30000, 'send returned after ' + took + ' ms (the body needs 500 s)');
    });

    T.finish();
})();
