// Event classes, listeners and dispatch on the window, the document and elements.
(function () {
    var T = VelmoTest;

    T.test('a new event carries its defaults and the given fields', function () {
        var event = new Event('custom', { detail: 7, bubbles: true });
        T.same([event.type, event.bubbles, event.cancelBubble, event.cancelable, event.target, event.timeStamp, event.detail],
            ['custom', true, false, false, null, null, 7]);
        event.initEvent('other', true, true);
        T.same([event.type, event.bubbles, event.cancelable, event.timeStamp], ['other', true, true, null]);
        ['preventDefault', 'stopPropagation', 'stopImmediatePropagation', 'initMouseEvent'].forEach(function (name) {
            T.eq(event[name](), undefined, name);
        });
        var custom = new CustomEvent('a');
        T.ok(custom instanceof Event);
        custom.initCustomEvent('b', false, false, {});
        T.eq(custom.type, 'b');
        custom.initCustomEvent();
        T.eq(custom.type, 'b', 'no type keeps the type');
    });

    T.test('document.createEvent', function () {
        var cases = [['CustomEvent', true], ['customevent', true], ['CUSTOMEVENT', true], ['Event', false], ['MouseEvents', false]];
        cases.forEach(function (c) {
            var event = document.createEvent(c[0]);
            T.eq(event instanceof CustomEvent, c[1], c[0]);
            T.eq(event.type, '', c[0] + ' type');
        });
    });

    T.test('listeners run in the order added, functions with this = the target', function () {
        var target = {};
        var calls = [];
        var listenerObject = { handleEvent: function (event) { calls.push(['object', this === listenerObject, event.type]); } };
        function first(event) { calls.push(['first', this === target, event.target === target]); }
        window.addEventListener.call(target, 'ping', first);
        window.addEventListener.call(target, 'ping', listenerObject);
        window.addEventListener.call(target, 'ping', first);
        T.eq(window.dispatchEvent.call(target, new Event('ping')), true);
        T.same(calls, [['first', true, true], ['object', true, 'ping'], ['first', true, true]]);
        calls.length = 0;
        window.removeEventListener.call(target, 'ping', first);
        window.dispatchEvent.call(target, new Event('ping'));
        T.same(calls.map(function (c) { return c[0]; }), ['object', 'first'], 'remove takes the first entry');
    });

    T.test('listeners added or removed during dispatch wait for the next one', function () {
        var calls = [];
        function late() { calls.push('late'); }
        function adder() { calls.push('adder'); window.addEventListener('grow', late); window.removeEventListener('grow', adder); }
        window.addEventListener('grow', adder);
        window.dispatchEvent(new Event('grow'));
        window.dispatchEvent(new Event('grow'));
        window.removeEventListener('grow', late);
        T.same(calls, ['adder', 'late']);
    });

    T.test('a null listener is ignored; a listener of another kind throws', function () {
        window.addEventListener('nothing', null);
        [undefined, 5, 'text', true].forEach(function (bad) {
            var error = T.thrown(function () { window.addEventListener('x', bad); }, String(bad));
            T.eq(error.message, 'TypeError: Type error', String(bad));
        });
        window.removeEventListener('never-added', function () {});
    });

    T.test('the handler property runs before listeners, functions only', function () {
        var target = { onpong: function (event) { calls.push(['handler', this === target]); } };
        var calls = [];
        window.addEventListener.call(target, 'pong', function () { calls.push(['listener']); });
        window.dispatchEvent.call(target, new Event('pong'));
        T.same(calls, [['handler', true], ['listener']]);
        target.onpong = 'not a function';
        calls.length = 0;
        window.dispatchEvent.call(target, new Event('pong'));
        T.same(calls, [['listener']]);
    });

    // An element with attributes: the document's, or one the element class makes.
    function makeElement() {
        if (typeof document.createElement === 'function')
            return document.createElement('div');
        try {
            return new HTMLElement();
        } catch (e) {
            return null;
        }
    }
    var onAttribute = 'an element\'s on-attribute is compiled as a function of event';
    var element = makeElement();
    if (element === null || typeof element.setAttribute !== 'function') T.skip(onAttribute,
        'no element with attributes can be made before the document\'s DOM classes exist');
    else T.test(onAttribute, function () {
        T.setGlobal('probeElement', element);
        element.setAttribute('onping', 'this.seen = event.type + ":" + (this === probeElement);');
        window.dispatchEvent.call(element, new Event('ping'));
        T.eq(element.seen, 'ping:true');
        element.onping = function () { element.seen = 'property'; };
        window.dispatchEvent.call(element, new Event('ping'));
        T.eq(element.seen, 'property', 'a handler property wins over the attribute');
    });

    T.test('an error event nobody listens to is logged', function () {
        var lines = T.captureConsole();
        var event = new Event('error');
        window.dispatchEvent.call({}, event);
        T.eq(lines.length, 1);
        T.eq(lines[0].level, 'error');
        T.eq(lines[0].args[0], 'unhandled error event');
        T.eq(lines[0].args[1], event);
        var target = {};
        window.addEventListener.call(target, 'error', function () {});
        window.dispatchEvent.call(target, new Event('error'));
        T.eq(lines.length, 1, 'a listened error is not logged');
    });

    T.test('bare calls use the window', function () {
        var heard = 0;
        function onBare() { heard++; }
        var add = window.addEventListener;
        var dispatch = window.dispatchEvent;
        add('bare', onBare);
        dispatch(new Event('bare'));
        window.removeEventListener('bare', onBare);
        T.eq(heard, 1);
    });

    T.test('resize, pause and resume reach the window', function () {
        var seen = [];
        ['resize', 'blur', 'focus'].forEach(function (type) {
            window.addEventListener(type, function (event) { seen.push(type); });
        });
        velmo_native.onResize(800, 600);
        T.same([window.innerWidth, window.innerHeight], [800, 600]);
        velmo_native.onPause();
        velmo_native.onResume();
        T.same(seen, ['resize', 'blur', 'focus']);
    });

    T.test('script errors reach window.onerror and error listeners', function () {
        var handled = [];
        var heard = [];
        T.setGlobal('onerror', function (message, source, line, column, error) {
            handled.push([message, source, line, column, error]);
        });
        function listener(event) {
            heard.push([event.message, event.filename, event.lineno, event.colno, event.error]);
        }
        window.addEventListener('error', listener);
        var error = { message: 'bad', sourceURL: 'game.js', line: 3, column: 9 };
        velmo_native.onError(error);
        velmo_native.onError(null);
        window.removeEventListener('error', listener);
        T.same(handled, [['bad', 'game.js', 3, 9, error], [undefined, undefined, undefined, undefined, null]]);
        T.same(heard, handled, 'the event carries the same fields');
    });

    T.test('a script error nobody listens for adds no line of its own', function () {
        // The engine logs the error itself ("JS Error: ..."); the window's event added an
        // "unhandled error event [object Object]" line before each.
        var lines = T.captureConsole();
        velmo_native.onError({ message: 'bad', sourceURL: 'game.js', line: 3, column: 9 });
        T.same(lines, []);
    });

    T.finish();
})();
