// wx.request and wx.downloadFile against a server that keeps the reply barely moving (a byte
// every half second, never idle long enough for an idle time-out; the body needs 500 s). The
// option test.timeouts says which bound this run checks:
// - "deadline" (the run sets requestDeadline=2): without a time-out of its own a call ends at
//   the runtime's request deadline;
// - "own" (the default deadline, 120 s): a call's own o.timeout (500 ms) ends it.
// Either way each call fails, and the wall clock only guards against a hang (a minute, under
// the default deadline).
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var own = N.getOption('test.timeouts') === 'own';
    var DRIP = '/res/drip?size=1000&chunk=1&delay=500&cc=no-store';

    function url(name) {
        return 'http://127.0.0.1:' + N.getOption('test.httpPort') + DRIP + '&n=' + name;
    }
    function options(name, answers) {
        var o = {
            url: url(name),
            success: function () { answers[name] = 'success'; },
            fail: function (r) { answers[name] = 'fail'; },
        };
        if (own)
            o.timeout = 500;
        return o;
    }

    T.test(own ? 'o.timeout ends a call' : 'the request deadline ends a call without a time-out', function* () {
        var answers = {};
        wx.request(options('request', answers));
        wx.downloadFile(options('download', answers));
        var limit = Date.now() + 60000;
        yield T.until(function () { return Object.keys(answers).length === 2 || Date.now() > limit; }, 'both answers');
        T.same(answers, { request: 'fail', download: 'fail' }, 'both failed before the hang guard');
    });

    T.finish();
})();
