// The window's document over the runtime's DOM, inside the running game: queries and node lists,
// style objects, script elements a script inserts, anchors, and input boxes over a recording
// native text box. VELMO_GLUE_PAGE names a small local page.
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    // Replaces velmo_native[name] with value until the end of the test body.
    function withNative(name, value, body) {
        var original = N[name];
        N[name] = value;
        try {
            body();
        } finally {
            N[name] = original;
        }
    }

    function countEvents(target, types) {
        var seen = [];
        types.forEach(function (type) {
            target.addEventListener(type, function (event) { seen.push(type + (event.target === target ? '' : ' (other target)')); });
        });
        return seen;
    }

    T.test('before the page: no head or body yet, the document is loading', function () {
        T.eq(document.head, null);
        T.eq(document.body, null);
        T.eq(document.readyState, 'loading');
        T.eq(document.documentElement, window);
        T.same([document.visibilityState, document.hidden, document.cookie], ['visible', false, '']);
        T.ok(document instanceof N.Node, 'a node by its prototype');
        T.eq(typeof document.addEventListener, 'function');
    });

    T.test('the page loads; head and body are found once and kept', function () {
        T.eq(VelmoTestHost.loadPage(VELMO_GLUE_PAGE), true);
        var head = document.head;
        T.ok(head instanceof N.HTMLElement);
        T.eq(document.head, head);
        T.eq(document.body, document.getElementsByTagName('body')[0]);
        T.eq(document.body.style.owner, document.body);
    });

    T.test('node lists: length, item and indexes; every result has a style', function () {
        var cases = [
            ['getElementsByTagName', 'P', 2],
            ['getElementsByClassName', 'k', 2],
            ['getElementsByName', 'second', 1],
            ['querySelectorAll', '.k', 2],
            ['getElementsByTagName', 'nothing', 0],
        ];
        cases.forEach(function (c) {
            var list = document[c[0]](c[1]);
            var what = c[0] + ' ' + c[1];
            T.eq(list.length, c[2], what);
            T.eq(list.item(c[2]), undefined, what + ': past the end');
            for (var i = 0; i < list.length; i++) {
                T.eq(list.item(i), list[i], what);
                T.ok(list[i].style && list[i].style.owner === list[i], what + ': a style of its own');
            }
        });
        T.eq(document.scripts.length, 0);
        var style = document.getElementById('p1').style;
        T.eq(document.getElementsByTagName('p')[0].style, style, 'kept once handed out');
        T.eq(document.getElementById('missing'), undefined);
        T.eq(document.querySelector('missing'), undefined);
    });

    T.test('a canvas the page holds is set up when a query first finds it', function () {
        var canvas = document.querySelector('c');
        T.ok(canvas instanceof N.HTMLCanvasElement);
        T.eq(canvas.glContext, null, 'marked set up');
        T.eq(canvas.innerWidth, window.innerWidth);
        canvas.innerWidth = -1;
        document.querySelector('c');
        T.eq(canvas.innerWidth, -1, 'once only');
    });

    T.test('createElement lowers the name; createElementNS ignores the namespace', function () {
        var cases = [
            [document.createElement('CANVAS'), N.HTMLCanvasElement],
            [document.createElement('Input'), N.HTMLInputElement],
            [document.createElementNS('http://www.w3.org/2000/svg', 'SCRIPT'), N.HTMLScriptElement],
            [document.createElementNS(null, 'textarea'), N.HTMLTextAreaElement],
        ];
        cases.forEach(function (c, i) {
            T.ok(c[0] instanceof c[1], 'case ' + i);
            T.eq(c[0].style.owner, c[0], 'case ' + i + ': a new style');
        });
        T.eq(document.createElement('canvas').glContext, null, 'a made canvas is set up');
    });

    T.test('write reaches the document only with text', function () {
        var written = [];
        withNative('DomParser', { write: function (text) { written.push(text); } }, function () {
            document.write('');
            document.write('<i>w</i>');
        });
        T.same(written, ['<i>w</i>']);
    });

    T.test('hasAttribute; the element functions that do nothing', function () {
        var link = document.getElementById('link');
        var cases = [['href', true], ['HREF', true], ['id', true], ['download', false]];
        cases.forEach(function (c) { T.eq(link.hasAttribute(c[0]), c[1], c[0]); });
        link.scrollIntoView();
        link.scrollIntoViewIfNeeded();
        T.eq(document.getElementById('p1').childNodes[0].hasAttribute('x'), false, 'a text node');
    });

    T.test('style width and height: numbers kept, the owner told of a change once', function () {
        var div = document.createElement('div');
        var told = [];
        div.onWidthChanged = function (v) { told.push('width ' + v); };
        div.onHeightChanged = function (v) { told.push('height ' + v); };
        div.style.width = '120px';
        div.style.width = 120;
        div.style.height = 'tall';
        div.style.height = '7.9';
        T.same(told, ['width 120', 'height 7']);
        T.same([div.style.width, div.style.boxWidth, div.style.height], ['120', 120, '7']);
        div.getStyleWidth = function () { return 640; };
        T.eq(div.style.width, '640', 'the owner reads its own width');
    });

    T.test('style offsets: text when set, empty while unset', function () {
        var style = document.createElement('div').style;
        T.same([style.left, style.top, style.right, style.bottom], ['', '', '', '']);
        T.same([style.paddingLeft, style.paddingBottom], ['0', '0']);
        var told = [];
        style.owner.onLeftChanged = function (v) { told.push('left ' + v); };
        style.owner.onTopChanged = function (v) { told.push('top ' + v); };
        style.left = '5px';
        style.left = 5;
        style.top = 0;
        style.right = 'x';
        T.same(told, ['left 5', 'top 0']);
        T.same([style.left, style.top, style.right, style.rightValue], ['5', '0', '0', 0]);
    });

    T.test('transforms', function () {
        var cases = [
            // text, scaleX, scaleY, translateX, translateY
            ['matrix(2, 0, 0, 3, 10, 20)', 2, 3, 10, 20],
            ['scale(2, 3)', 2, 3, 0, 0],
            ['rotate(90deg)', 1, 1, 0, 0],
            ['matrix(1, 0, 0)', 1, 1, 0, 0],
            ['matrix(a, 0, 0, 1, 0, 0)', 1, 1, 0, 0],
        ];
        cases.forEach(function (c) {
            var div = document.createElement('div');
            var told = [];
            div.onTransformChanged = function (t) { told.push(t); };
            div.style.transform = c[0];
            div.style.transform = c[0];
            T.same([div.style.scaleX, div.style.scaleY, div.style.translateX, div.style.translateY], c.slice(1), c[0]);
            T.eq(div.style.transform, c[0]);
            T.same(told, [c[0]], c[0] + ': told once');
        });
        var style = document.createElement('div').style;
        style.transform = 'matrix(2, 0, 0, 3, 10, 20)';
        style.transform = 'rotate(5deg)';
        T.same([style.scaleX, style.translateY], [2, 20], 'a rotation leaves the last scale');
    });

    T.test('vertical alignment and colour', function () {
        var cases = [['middle', 2], ['bottom', 1], ['top', 0], ['Middle', 0], ['baseline', 0]];
        var style = document.createElement('div').style;
        T.same([style.verticalAlign, style.getVerticalAlignType()], ['top', 0]);
        cases.forEach(function (c) {
            style.verticalAlign = c[0];
            T.eq(style.getVerticalAlignType(), c[1], c[0]);
            T.eq(style.verticalAlign, c[0]);
        });
        style.color = '#ff8000';
        T.same([style.color, style.colorValue], ['#ff8000', 0xff8000ff]);
        T.eq(style['transform-origin'], '');
    });

    T.test('accumulatePosition places a box in screen terms, up the tree', function () {
        var parent = document.createElement('div');
        var child = document.createElement('div');
        parent.appendChild(child);
        T.eq(child.parentNode, parent);
        parent.style.height = 200;
        parent.style.width = 300;
        child.style.height = 50;
        child.style.width = 40;
        var cases = [
            // child settings, parent transform, expected {x, y, scaleX, scaleY}
            [{ bottom: 10 }, '', { x: 0, y: 140, scaleX: 1, scaleY: 1 }],
            [{ top: 5, left: 7 }, '', { x: 7, y: 5, scaleX: 1, scaleY: 1 }],
            [{ right: 20 }, '', { x: 240, y: 0, scaleX: 1, scaleY: 1 }],
            [{ top: 5, left: 7 }, 'matrix(2, 0, 0, 2, 100, 50)', { x: 114, y: 60, scaleX: 2, scaleY: 2 }],
            [{ left: 1, transform: 'scale(3, 1)' }, '', { x: 1, y: 0, scaleX: 3, scaleY: 1 }],
        ];
        cases.forEach(function (c, i) {
            var style = child.style;
            style.leftValue = style.topValue = style.rightValue = style.bottomValue = null;
            style.transform = 'scale(1, 1)';
            parent.style.transform = c[1] || 'scale(1, 1)';
            Object.keys(c[0]).forEach(function (key) { style[key] = c[0][key]; });
            var point = { x: 0, y: 0, scaleX: 1, scaleY: 1 };
            style.accumulatePosition(point);
            T.same(point, c[2], 'case ' + i);
        });
        var alone = document.createElement('div').style;
        alone.height = 50;
        alone.bottom = 10;
        var point = { x: 0, y: 0, scaleX: 1, scaleY: 1 };
        alone.accumulatePosition(point);
        T.eq(point.y, window.innerHeight - 60, 'without a parent, within the window');
    });

    T.test('a script element with a source loads it, runs it and tells its load once', function () {
        var requests = [];
        var answer;
        // The document downloads it (as code, under the trust rule) and answers success or the
        // failure's result text.
        T.stub(velmo_native.DomParser, 'loadScript', function (url, callbacks) { requests.push(url); answer(callbacks, url); });
        var required = T.stubNative('require');
        var lines = T.captureConsole();
        var cases = [
            [function (cb, url) { cb.onSuccess(url); }, ['load'], [['a.js']], []],
            [function (cb) { cb.onError('{"url":"http://h/a.js","path":"","code":404}'); }, ['error'], [],
                ['Downloading http://h/a.js FAILED. errorCode: 404']],
            [function (cb) { cb.onError('{"url":"http://h/a.js","code":0}'); }, ['error'], [],
                ['Downloading http://h/a.js FAILED. errorCode: 0']],
            [function (cb, url) { cb.onError(url); }, ['error'], [], ['Downloading a.js FAILED. errorCode: 0']],
        ];
        cases.forEach(function (c, i) {
            answer = c[0];
            required.length = 0;
            lines.length = 0;
            var script = document.createElement('script');
            script.src = 'a.js';
            var seen = countEvents(script, ['load', 'error']);
            document.body.appendChild(script);
            T.same(seen, c[1], 'case ' + i + ' events');
            T.same(required, c[2], 'case ' + i + ' require');
            T.same(lines.filter(function (l) { return l.level === 'error'; }).map(function (l) { return l.args[0]; }),
                c[3], 'case ' + i + ' console');
        });
        T.same(requests, ['a.js', 'a.js', 'a.js', 'a.js']);
    });

    // Inserted scripts whose downloads end in another order: those set async = false run as they
    // were inserted (a failed one tells its error in its turn), the async ones as they arrive.
    T.test('scripts inserted with async = false run in the order they were inserted', function () {
        var downloads = {};
        T.stub(velmo_native.DomParser, 'loadScript', function (url, callbacks) { downloads[url] = callbacks; });
        var heard = [];
        T.stubNative('require', function (url) { heard.push('ran ' + url); });
        T.captureConsole();
        function insert(url, async) {
            var script = document.createElement('script');
            if (async !== undefined)
                script.async = async;
            script.src = url;
            script.onload = function () { heard.push('load ' + url); };
            script.onerror = function () { heard.push('error ' + url); };
            document.body.appendChild(script);
        }
        insert('engine.js', false);
        insert('missing.js', false);
        insert('game.js', false);
        insert('any.js');
        insert('other.js', true);
        var steps = [
            ['game.js', 'success', []],
            ['any.js', 'success', ['ran any.js', 'load any.js']],
            ['missing.js', 'error', []],
            ['engine.js', 'success',
                ['ran engine.js', 'load engine.js', 'error missing.js', 'ran game.js', 'load game.js']],
            ['other.js', 'success', ['ran other.js', 'load other.js']],
        ];
        steps.forEach(function (step) {
            heard.length = 0;
            var callbacks = downloads[step[0]];
            if (step[1] === 'success')
                callbacks.onSuccess(step[0]);
            else
                callbacks.onError('{"url":"' + step[0] + '","code":404}');
            T.same(heard, step[2], step[0] + ' arrives');
        });
    });

    T.test('an in-order script whose load handler throws does not hold up the next', function () {
        var downloads = [];
        T.stub(velmo_native.DomParser, 'loadScript', function (url, callbacks) { downloads.push(callbacks); });
        var ran = [];
        T.stubNative('require', function (url) { ran.push(url); });
        ['first.js', 'second.js'].forEach(function (url) {
            var script = document.createElement('script');
            script.async = false;
            script.src = url;
            script.onload = function () { throw new Error('handler of ' + url); };
            document.body.appendChild(script);
        });
        downloads[1].onSuccess('second.js');
        var error = T.thrown(function () { downloads[0].onSuccess('first.js'); });
        T.eq(error.message, 'handler of first.js', 'the first error reaches the caller');
        T.same(ran, ['first.js', 'second.js']);
    });

    T.test('a script element added empty loads when its source is set', function () {
        var requests = T.stub(velmo_native.DomParser, 'loadScript', function (url, cb) { cb.onSuccess(url); });
        var required = T.stubNative('require');
        var script = document.createElement('script');
        document.body.appendChild(script);
        T.eq(requests.length, 0, 'inert');
        script.src = 'late.js';
        T.eq(script.src, 'late.js');
        T.same(required, [['late.js']]);
        var inline = document.createElement('script');
        document.body.appendChild(inline);
        inline.innerHTML = 'window.glueInnerHtml = 1;';
        T.eq(window.glueInnerHtml, 1, 'innerHTML runs as the text');
        T.eq(inline.innerHTML, 'window.glueInnerHtml = 1;');
    });

    T.test('a script element with text runs at once; its load comes after the appending script', function () {
        var script = document.createElement('script');
        script.text = 'window.glueRanText = (window.glueRanText || 0) + 1;';
        var seen = countEvents(script, ['load']);
        document.body.appendChild(script);
        T.eq(window.glueRanText, 1);
        T.same(seen, [], 'not yet');
        T.advance(1);
        T.same(seen, ['load']);
        T.advance(1);
        T.same(seen, ['load'], 'once');
    });

    T.test('an anchor saves on a mouse event and on nothing else; no listener hears it', function () {
        var saved = T.stubNative('saveToFile');
        var link = document.createElement('a');
        link.download = 'save.txt';
        link.href = 'data:text/plain,hi';
        var heard = countEvents(link, ['click', 'MouseEvents']);
        link.dispatchEvent({ type: 'click' });
        T.same(saved, []);
        var event = document.createEvent('MouseEvents');
        event.initEvent('MouseEvents', true, true);
        link.dispatchEvent(event);
        T.same(saved, [['save.txt', 'data:text/plain,hi']]);
        T.same(heard, []);
        T.eq(link.pathname, '');
    });

    // A native text box that records its calls.
    function recordingBox() {
        var calls = [];
        var box = { calls: calls };
        ['show', 'hide', 'setText', 'setBound'].forEach(function (name) {
            box[name] = function () { calls.push([name].concat(Array.prototype.slice.call(arguments))); };
        });
        return box;
    }

    function placedInput(kind) {
        var holder = document.createElement('div');
        holder.style.height = 200;
        var input = document.createElement(kind);
        holder.appendChild(input);
        input.style.left = 10;
        input.style.top = 20;
        input.style.width = 100;
        input.style.height = 30;
        input.style.fontSize = '16px';
        input.style.color = '#ff0000';
        return input;
    }

    T.test('an input shows the native box over its place and takes its edits', function () {
        var box = recordingBox();
        withNative('textInput', box, function () {
            var input = placedInput('input');
            T.same([input.value, input.type, input.maxLength, input.style.textAlign, input.style.verticalAlign],
                ['', 'text', -1, 'left', 'middle']);
            input.value = 'before';
            T.same(box.calls, [], 'not focused: nothing shown');
            var seen = countEvents(input, ['focus', 'blur', 'input']);
            input.focus();
            T.eq(box.calls.length, 1);
            var show = box.calls[0];
            T.same(show.slice(0, 2), ['show', 1]);
            T.ok(show[2] > 0, 'a box number');
            T.same(JSON.parse(show[3]), {
                inputType: 'text', text: 'before', maxLength: -1, x: 10, y: 105, w: 100, h: 30,
                font_size: 16, font_color: 0xff0000, textAlign: 'left', verticalAlign: 'middle',
            });
            input.value = 'now';
            T.same(box.calls[1], ['setText', 'now', 0xff0000], 'focused: at once');
            box.notify(1, 'typed');
            T.eq(input.value, 'typed');
            box.notify(2, show[2] - 1);
            T.eq(box.calls.length, 2, 'an older box number blurs nothing');
            box.notify(2, show[2]);
            T.same(box.calls[2], ['hide']);
            T.same(seen, ['focus', 'input', 'blur']);
        });
    });

    T.test('focusing another element blurs the first; maxLength and type', function () {
        var box = recordingBox();
        withNative('textInput', box, function () {
            var a = placedInput('input');
            var b = placedInput('textarea');
            var blurs = countEvents(a, ['blur']);
            a.focus();
            b.focus();
            T.same(box.calls.map(function (c) { return c[0] + (c[0] === 'show' ? ' ' + c[1] : ''); }),
                ['show 1', 'hide', 'show 2']);
            T.same(blurs, ['blur']);
            T.eq(box.calls[0][2] < box.calls[2][2], true, 'the box number only grows');
            T.eq(JSON.parse(box.calls[2][3]).y, 20, 'a text area aligns to the top');
            b.style.height = 60;
            T.same(box.calls[3], ['setBound', JSON.stringify({ y: 20, height: 60 })]);
            b.blur();
            b.blur();
            T.same(box.calls.slice(4).map(function (c) { return c[0]; }), ['hide'], 'blurred once');
            var cases = [[5, 5], [-3, 5], [0, 0]];
            cases.forEach(function (c) {
                a.maxLength = c[0];
                T.eq(a.maxLength, c[1], String(c[0]));
            });
            a.type = 'password';
            T.eq(a.type, 'password');
        });
    });

    T.test('the main canvas sends what its page set of its style to the screen, and later changes too', function () {
        var canvas = document.createElement('canvas');
        canvas.width = 200;
        canvas.height = 100;
        canvas.style.left = '5px';
        canvas.style.transform = 'matrix(2, 0, 0, 2, 0, 0)';
        document.body.appendChild(canvas);
        T.same([N.getCanvasStyleLeft(), N.getCanvasStyleWidth(), N.getCanvasStyleHeight()], [5, 400, 200],
            'the offset and the matrix reached the screen');
        T.eq(canvas.style.width, '400', 'the width is the screen\'s');
        canvas.style.width = '300px';
        canvas.style.top = 9;
        T.same([N.getCanvasStyleWidth(), N.getCanvasStyleTop()], [300, 9]);
        T.eq(canvas.style.width, '300');
    });

    T.finish();
})();
