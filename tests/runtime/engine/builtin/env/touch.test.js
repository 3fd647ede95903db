// Touch and click events from the runtime's "onTouch" (type, ids, xs, ys): 0 start, 1 end,
// 2 move, 3 cancel, 4 click.
(function () {
    var T = VelmoTest;

    function listen(target, types) {
        var events = [];
        types.forEach(function (type) {
            target.addEventListener(type, function (event) { events.push(event); });
        });
        return events;
    }

    function ids(list) {
        return list.map(function (touch) { return touch.identifier; });
    }

    var canvas = velmo_native.createCanvas(true);
    var events = listen(canvas, ['touchstart', 'touchmove', 'touchend', 'touchcancel', 'click']);

    T.test('a touch start carries one full touch record', function () {
        events.length = 0;
        T.eq(velmo_native.onTouch(0, [0], [10.5], [20]), 1, 'targets reached');
        var event = events[0];
        T.eq(event.type, 'touchstart');
        T.eq(event.target, canvas);
        T.same(event.changedTouches, [{
            identifier: 0, screenX: 10.5, clientX: 10.5, pageX: 10.5,
            screenY: 20, clientY: 20, pageY: 20,
            radiusX: 2, radiusY: 2, rotationAngle: 0, force: 1,
        }]);
        T.same(event.touches, event.changedTouches);
        T.eq(event.targetTouches, event.touches, 'targetTouches is the same list');
        T.eq(event.pageX, 10.5);
        T.eq(event.pageY, 20);
        velmo_native.onTouch(1, [0], [10.5], [20]);
    });

    T.test('touches lists every touch down in identifier order', function () {
        events.length = 0;
        velmo_native.onTouch(0, [2], [200], [20]);
        velmo_native.onTouch(0, [1], [100], [10]);
        velmo_native.onTouch(2, [2, 1], [205, 105], [25, 15]);
        T.same(ids(events[1].touches), [1, 2]);
        var move = events[2];
        T.eq(move.type, 'touchmove');
        T.same(ids(move.changedTouches), [2, 1]);
        T.same(move.touches.map(function (t) { return t.pageX; }), [105, 205], 'moves update positions');
        T.eq(move.pageX, 205, 'pageX is the first changed touch');
        velmo_native.onTouch(1, [2], [205], [25]);
        var end = events[3];
        T.same(ids(end.changedTouches), [2]);
        T.same(ids(end.touches), [1], 'an ended touch leaves the list');
        velmo_native.onTouch(3, [1], [105], [15]);
        var cancel = events[4];
        T.eq(cancel.type, 'touchcancel');
        T.same(ids(cancel.changedTouches), [1]);
        T.same(cancel.touches, []);
    });

    T.test('the last touchend has no touches and the ended touch as changed', function () {
        events.length = 0;
        velmo_native.onTouch(0, [0], [1], [2]);
        velmo_native.onTouch(1, [0], [3], [4]);
        T.same(events[1].touches, []);
        T.same(ids(events[1].changedTouches), [0]);
        T.eq(events[1].changedTouches[0].pageX, 3);
    });

    T.test('touch lists are copies, not the records kept for later events', function () {
        events.length = 0;
        velmo_native.onTouch(0, [0], [1], [1]);
        events[0].touches[0].pageX = 999;
        velmo_native.onTouch(2, [0], [5], [5]);
        velmo_native.onTouch(0, [1], [7], [7]);
        T.same(events[2].touches.map(function (t) { return t.pageX; }), [5, 7]);
        velmo_native.onTouch(1, [0, 1], [5, 7], [5, 7]);
        T.same(events[3].touches, []);
    });

    T.test('a click goes to click targets with its position', function () {
        events.length = 0;
        T.eq(velmo_native.onTouch(4, [0], [30], [40]), 1);
        var click = events[0];
        T.eq(click.type, 'click');
        T.same([click.x, click.clientX, click.pageX, click.y, click.clientY, click.pageY],
            [30, 30, 30, 40, 40, 40]);
    });

    T.test('only registered targets are reached, once per registration', function () {
        var other = velmo_native.createCanvas(false);
        var count = 0;
        function onStart() { count++; }
        window.addEventListener('touchstart', onStart);
        T.eq(velmo_native.onTouch(0, [5], [0], [0]), 1, 'the window is no touch target');
        other.addEventListener('touchstart', onStart);
        other.addEventListener('touchstart', onStart);
        T.eq(velmo_native.onTouch(0, [6], [0], [0]), 3, 'listed once per addEventListener');
        T.eq(count, 4, 'two listeners on the other canvas, each reached twice');
        other.removeEventListener('touchstart', onStart);
        T.eq(velmo_native.onTouch(0, [7], [0], [0]), 1, 'one remove unlists the target');
        window.removeEventListener('touchstart', onStart);
        velmo_native.onTouch(1, [5, 6, 7], [0, 0, 0], [0, 0, 0]);
    });

    T.test('an unknown event type reaches nobody', function () {
        T.eq(velmo_native.onTouch(5, [0], [0], [0]), 0, 'an unknown type reaches nobody');
    });

    T.finish();
})();
