// setTimeout and setInterval, fired by the runtime's tick.
(function () {
    var T = VelmoTest;
    var frame = 1 / 60;  // 16 ms steps

    T.test('a timeout fires at the first tick its delay has passed', function () {
        var fired = [];
        setTimeout(function () { fired.push('zero'); }, 0);
        setTimeout(function () { fired.push('twenty'); }, 20);
        T.advance(1, frame);
        T.same(fired, ['zero']);
        T.advance(1, frame);
        T.same(fired, ['zero', 'twenty']);
        T.advance(3, frame);
        T.same(fired, ['zero', 'twenty'], 'a timeout fires once');
    });

    T.test('timers due in one tick fire in the order added', function () {
        var fired = [];
        setTimeout(function () { fired.push(1); }, 10);
        setTimeout(function () { fired.push(2); }, 0);
        setTimeout(function () { fired.push(3); }, 5);
        T.advance(1, frame);
        T.same(fired, [1, 2, 3]);
    });

    T.test('extra arguments reach the handler', function () {
        var seen;
        setTimeout(function (a, b) { seen = [a, b, arguments.length]; }, 0, 'x', 7);
        T.advance(1, frame);
        T.same(seen, ['x', 7, 2]);
    });

    T.test('a string handler is evaluated in the global scope when it fires', function () {
        var timerProbe = 'local';
        setTimeout('var timerProbe = "global " + typeof VelmoTest;', 0);
        T.eq(velmo_native.global.timerProbe, undefined, 'not evaluated before it fires');
        T.advance(1, frame);
        T.eq(velmo_native.global.timerProbe, 'global object');
        T.eq(timerProbe, 'local');
        delete velmo_native.global.timerProbe;
    });

    T.test('an interval fires once per tick and drops the overshoot', function () {
        var count = 0;
        var id = setInterval(function () { count++; }, 16);
        T.advance(5, 0.020);
        T.eq(count, 5);
        clearInterval(id);
        T.advance(3, 0.020);
        T.eq(count, 5, 'cleared');
    });

    T.test('clearTimeout from an earlier timer of the same tick stops a later one', function () {
        var fired = [];
        var later;
        setTimeout(function () { fired.push('first'); clearTimeout(later); }, 0);
        later = setTimeout(function () { fired.push('later'); }, 0);
        T.advance(2, frame);
        T.same(fired, ['first']);
    });

    T.test('clearTimeout and clearInterval are one function', function () {
        T.eq(clearTimeout, clearInterval);
        var fired = false;
        clearInterval(setTimeout(function () { fired = true; }, 0));
        T.advance(1, frame);
        T.eq(fired, false);
    });

    T.test('a timer added by a timer waits for the next tick, even with delay 0', function () {
        var fired = [];
        setTimeout(function () {
            fired.push('outer');
            setTimeout(function () { fired.push('inner'); }, 0);
        }, 0);
        T.advance(1, frame);
        T.same(fired, ['outer']);
        T.advance(1, frame);
        T.same(fired, ['outer', 'inner']);
    });

    T.test('an interval that clears itself fires no more', function () {
        var count = 0;
        var id = setInterval(function () { count++; clearInterval(id); }, 0);
        T.advance(4, frame);
        T.eq(count, 1);
    });

    T.test('ids count up; a handler that is no function gives 0', function () {
        var a = setTimeout(function () {}, 1000);
        var b = setInterval(function () {}, 1000);
        T.eq(b, a + 1);
        T.eq(setTimeout(42, 0), 0);
        T.eq(setTimeout(undefined, 0), 0);
        clearTimeout(a);
        clearInterval(b);
    });

    T.test('a throwing handler is reported and later timers still run', function () {
        var errors = [];
        var fired = false;
        window.addEventListener('error', function onError(event) {
            errors.push(event.message);
            window.removeEventListener('error', onError);
        });
        setTimeout(function () { throw new Error('boom'); }, 0);
        setTimeout(function () { fired = true; }, 0);
        T.advance(1, frame);
        T.same(errors, ['boom']);
        T.eq(fired, true);
    });

    T.finish();
})();
