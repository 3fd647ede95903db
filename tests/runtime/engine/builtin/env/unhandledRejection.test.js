// Unhandled promise rejections: reported by "tickPendingReject" at the next frame, unless a handler
// was attached in the meantime.
(function () {
    var T = VelmoTest;

    function watch() {
        var seen = { events: [], reports: T.stubNative('uncaughtPromise') };
        T.setGlobal('onunhandledrejection', function (event) {
            seen.events.push({ promise: event.promise, reason: event.reason });
        });
        return seen;
    }

    T.test('a rejection without a handler is reported once, at the next frame', function () {
        var seen = watch();
        var error = new Error('lost');
        var promise = Promise.reject(error);
        T.same(seen.events, [], 'nothing before the frame');
        T.advance(1);
        T.eq(seen.events.length, 1);
        T.eq(seen.events[0].promise, promise);
        T.eq(seen.events[0].reason, error);
        T.same(seen.reports, [[promise, error]], 'the engine gets the promise and the error');
        T.advance(3);
        T.eq(seen.events.length, 1, 'reported once');
    });

    T.test('a catch attached in the same frame prevents the report', function () {
        var seen = watch();
        var caught;
        var promise = Promise.reject(new Error('handled'));
        promise.catch(function (e) { caught = e.message; });
        T.advance(3);
        T.same(seen.events, []);
        T.same(seen.reports, []);
        T.eq(caught, 'handled');
    });

    T.test('a catch attached after the frame is too late', function () {
        var seen = watch();
        var promise = new Promise(function (resolve, reject) { reject('late'); });
        T.advance(1);
        promise.catch(function () {});
        T.advance(2);
        T.eq(seen.events.length, 1);
        T.eq(seen.events[0].reason, 'late');
        T.ok(seen.reports[0][1] instanceof Error, 'a reason that is no Error reaches the engine as one');
        T.eq(seen.reports[0][1].message, 'late');
    });

    T.test('a rejection handled further down a chain is not reported', function () {
        var seen = watch();
        var caught;
        Promise.reject(new Error('deep')).then(function () {}).then(function () {})
            .catch(function (e) { caught = e.message; });
        T.advance(5);
        T.same(seen.events, []);
        T.eq(caught, 'deep');
    });

    T.test('an unhandled chain is reported once, for its last promise', function () {
        var seen = watch();
        var last = Promise.reject(new Error('chain')).then(function () {});
        T.advance(5);
        T.eq(seen.events.length, 1);
        T.eq(seen.events[0].promise, last);
    });

    T.test('a rejection inside a reaction is reported at the following frame', function () {
        var seen = watch();
        var promise = Promise.resolve(1).then(function () { throw new Error('in reaction'); });
        T.advance(1);
        T.same(seen.events, [], 'the reaction runs on this frame\'s timer turn');
        T.advance(1);
        T.eq(seen.events.length, 1);
        T.eq(seen.events[0].promise, promise);
    });

    T.test('listeners on the window hear "unhandledrejection" too', function () {
        var heard = [];
        T.stubNative('uncaughtPromise');
        function listener(event) { heard.push(event.type); }
        window.addEventListener('unhandledrejection', listener);
        Promise.reject(0);
        T.advance(1);
        window.removeEventListener('unhandledrejection', listener);
        T.same(heard, ['unhandledrejection']);
    });

    T.test('a throwing listener does not make the report repeat', function () {
        var count = 0;
        T.stubNative('uncaughtPromise');
        T.setGlobal('onunhandledrejection', function () { count++; throw new Error('listener'); });
        T.setGlobal('onerror', function () {});
        Promise.reject(1);
        Promise.reject(2);
        T.advance(6);
        T.eq(count, 2, 'each rejection reported once');
    });

    // The engine's own promises (an async function's) reach the list through the engine's report
    // ("trackEngineRejection"), made once the engine's jobs ran.
    function failingStart(message) {
        return (async function () { throw new Error(message); })();
    }

    T.test('an engine promise reported unhandled is dispatched at the next frame, once', function () {
        var seen = watch();
        var promise = failingStart('engine failed');
        velmo_native.trackEngineRejection(promise, new Error('engine failed'));
        T.same(seen.events, [], 'nothing before the frame');
        T.advance(1);
        T.eq(seen.events.length, 1);
        T.eq(seen.events[0].promise, promise);
        T.eq(seen.events[0].reason.message, 'engine failed');
        T.eq(seen.reports.length, 1, 'the engine logs it');
        T.advance(2);
        T.eq(seen.events.length, 1, 'reported once');
        promise.catch(function () {});
    });

    T.test('a handler given to an engine promise in the same frame prevents the report', function () {
        // The engine runs its own reactions after the script's turn: only the report is looked at.
        var seen = watch();
        function ignore() {}
        [
            function (p) { p.catch(ignore); },
            function (p) { p.then(null, ignore); },
            function (p) { p.finally(ignore).catch(ignore); },
            function (p) { Promise.resolve(p).catch(ignore); },
        ].forEach(function (handle) {
            var promise = failingStart('handled later');
            velmo_native.trackEngineRejection(promise, new Error('handled later'));
            handle(promise);
        });
        T.advance(3);
        T.same(seen.events, []);
        T.same(seen.reports, []);
    });

    T.finish();
})();
