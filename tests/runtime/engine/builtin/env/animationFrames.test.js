// requestAnimationFrame and the runtime's "onTick".
(function () {
    var T = VelmoTest;

    T.test('onTick with nothing pending answers false', function () {
        T.advance(2);
        T.eq(velmo_native.onTick(1000), false);
    });

    T.test('frames run in request order with the tick time, once', function () {
        var order = [];
        requestAnimationFrame(function (ms) { order.push(['a', ms]); });
        requestAnimationFrame(function (ms) { order.push(['b', ms]); });
        T.eq(velmo_native.onTick(1234.5), true);
        T.same(order, [['a', 1234.5], ['b', 1234.5]]);
        T.eq(velmo_native.onTick(1250), false, 'a frame runs once');
    });

    T.test('ids count up from the last id given', function () {
        var first = requestAnimationFrame(function () {});
        var second = requestAnimationFrame(function () {});
        T.ok(first >= 1, 'ids start at 1');
        T.eq(second, first + 1);
        velmo_native.onTick(0);
    });

    T.test('a frame requested by a frame callback waits for the next tick', function () {
        var order = [];
        requestAnimationFrame(function () {
            order.push('outer');
            requestAnimationFrame(function () { order.push('inner'); });
        });
        T.eq(velmo_native.onTick(16), true);
        T.same(order, ['outer']);
        T.eq(velmo_native.onTick(32), true);
        T.same(order, ['outer', 'inner']);
    });

    T.test('cancelAnimationFrame removes only a pending frame', function () {
        var order = [];
        var a = requestAnimationFrame(function () { order.push('a'); });
        requestAnimationFrame(function () { order.push('b'); });
        cancelAnimationFrame(a);
        cancelAnimationFrame(987654);
        velmo_native.onTick(0);
        T.same(order, ['b']);
    });

    T.test('cancelling a frame taken by the running tick does not stop it', function () {
        var order = [];
        var second;
        requestAnimationFrame(function () { order.push('first'); cancelAnimationFrame(second); });
        second = requestAnimationFrame(function () { order.push('second'); });
        velmo_native.onTick(0);
        T.same(order, ['first', 'second']);
    });

    T.test('the runtime tick passes the clock that performance.now reads', function () {
        var seen;
        requestAnimationFrame(function (ms) { seen = ms; });
        T.eq(T.advance(1), true, 'a frame ran, so the tick presents');
        T.eq(seen, performance.now());
        T.eq(T.advance(1), false, 'nothing pending, nothing to present');
    });

    T.test('a callback that throws stops only itself; its error is reported in the same tick',
        function () {
            var order = [];
            var reported = [];
            T.setGlobal('onerror', function (message) { reported.push(message); });
            requestAnimationFrame(function () { order.push('a'); throw new Error('first'); });
            requestAnimationFrame(function () { order.push('b'); });
            requestAnimationFrame(function () { order.push('c'); throw new Error('second'); });
            T.eq(T.advance(1), true, 'the frame is presented');
            T.same(order, ['a', 'b', 'c']);
            T.same(reported, ['first', 'second'], 'each error once, in order');
            requestAnimationFrame(function () { order.push('next'); });
            T.advance(1);
            T.same(order, ['a', 'b', 'c', 'next'], 'the loop goes on');
        });

    T.finish();
})();
