// The document's and the DOM wrappers' script classes inside the running game, over a local
// page handed to the document.
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var D = N.DomParser;

    T.test('the page loads and its script finds what it wrote', function () {
        T.eq(VelmoTestHost.loadPage(VELMO_DOM_PAGE), true);
        T.eq(window.foundWritten, true);
        var body = D.getElementsByTagName('body')[0];
        var ids = body.childNodes.map(function (n) { return n.getAttribute ? n.getAttribute('id') : '#text'; });
        T.ok(ids.indexOf('written') >= 0 && ids.indexOf('written') < ids.indexOf('after'), ids.join());
    });

    T.test('queries', function () {
        var cases = [
            [D.getElementsByTagName('CANVAS').length, 3, 'tag in capitals'],
            [D.getElementsByTagName('html').length, 0, 'never the html element'],
            [D.getElementsByClassName('a').length, 0, 'the whole class value'],
            [D.querySelectorAll('.a b').length, 1, 'a dotted class value'],
            [JSON.stringify(D.querySelectorAll('div')), '[]', 'other selectors'],
            [D.querySelector('div'), undefined, 'an id as written'],
            [D.getElementById('nothing'), undefined, 'none found'],
            [D.getElementById('c') instanceof N.HTMLCanvasElement, true, 'the canvas class'],
            [D.getElementById('c') === D.getElementById('c'), true, 'one object per node'],
        ];
        cases.forEach(function (c) { T.eq(c[0], c[1], c[2]); });
    });

    T.test('node methods', function () {
        var p = D.getElementById('p');
        var kids = p.childNodes;
        T.eq(kids.length, 3, 'two texts and b; no comment');
        T.ok(kids[0] instanceof N.Text);
        T.eq(kids[0].nodeValue, 'one');
        T.eq(p.innerText, 'one');
        T.eq(p.nodeValue, null);
        T.eq(kids[0].attributes, undefined, 'a text node has none');
        T.same(D.getElementById('c').attributes, [{nodeName: 'id', nodeValue: 'c'}]);
        T.eq(p.parentNode, D.getElementsByTagName('body')[0]);
        T.eq(D.getElementsByTagName('body')[0].contains(kids[2]), false, 'a grandchild');
        p.setAttribute('ID', 'x');
        T.eq(p.getAttribute('Id'), 'x');
        p.setAttribute('id', 'p');
        p.removeAttribute('missing');
        T.eq(p.getAttribute('missing'), null);
        kids[0].appendChild(p);  // a text node takes no children
        p.appendChild(p);
        T.eq(p.parentNode, D.getElementsByTagName('body')[0]);
        T.eq(p.appendChild.call({}, p), undefined, 'this without a native');
        T.same(Object.keys(p.getBoundingClientRect()), ['x', 'y', 'width', 'height', 'left', 'top', 'right', 'bottom']);
        var r = p.getBoundingClientRect();
        T.eq(r.width, r.right);
        T.eq(r.x, 0);
    });

    T.test('string arguments convert as ToString does', function () {
        var e = D.createElement('div');
        var thrower = { toString: function () { throw new Error('no'); } };
        var cases = [[undefined, 'undefined'], [null, 'null'], [1.5, '1.5'], [thrower, ''], ['a\u0000b', 'a']];
        cases.forEach(function (c) {
            e.setAttribute('v', c[0]);
            T.eq(e.getAttribute('v'), c[1], String(c[1]));
        });
        e.setAttribute('w');
        T.eq(e.getAttribute('w'), 'undefined', 'a missing argument');
    });

    T.test('canvases', function () {
        var c = D.createElement('canvas');
        T.eq(c.width, 300);
        T.eq(c.height, 150);
        c.width = -1;
        T.eq(c.width, 300);
        c.height = 20;
        T.eq(c.height, 20);
        T.eq(c.toDataURL().indexOf('data:image/png;base64,'), 0, 'a blank picture without a context');
        var gl = N.getContext(c, 1, 0);
        T.ok(gl, 'a WebGL context');
        T.ok(!N.getContext(c, 0, 0), 'no 2D context beside it');
        T.eq(N.getContext(c, 1, 0), gl, 'the same context again');
    });

    T.test('the markup, setAttribute and the properties size a canvas', function () {
        var sized = D.getElementById('sized'), unread = D.getElementById('unread');
        T.same([sized.width, sized.height], [800, 600], 'as the markup says');
        T.same([unread.width, unread.height], [300, 150], 'unreadable values: the defaults');
        T.eq(unread.getAttribute('width'), 'wide', 'the attribute keeps its text');

        // The drawing buffer is the canvas's size: a fill of the whole canvas reaches its far corner.
        var ctx = N.getContext(sized, 0, 0);
        function corner() {
            ctx.fillStyle = '#ff0000';
            ctx.fillRect(0, 0, sized.width, sized.height);
            return Array.prototype.slice.call(ctx.getImageData(sized.width - 1, sized.height - 1, 1, 1).data);
        }
        T.same(corner(), [255, 0, 0, 255], 'the markup size');
        sized.setAttribute('Width', '640');
        sized.setAttribute('height', '480');
        T.same([sized.width, sized.height], [640, 480], 'setAttribute with a context');
        T.same(corner(), [255, 0, 0, 255], 'setAttribute resized the drawing buffer');
        sized.width = 320;
        T.eq(sized.getAttribute('width'), '320', 'the property shows in the attribute');
        sized.removeAttribute('width');
        T.eq(sized.width, 300, 'no attribute: the default');
        sized.setAttribute('height', '');
        T.eq(sized.height, 150, 'an empty value: the default');

        var made = D.createElement('canvas');
        made.setAttribute('width', '64');
        T.eq(made.width, 64, 'a canvas made by script, before any context');
    });

    T.test('no DOM class can be constructed', function () {
        ['Node', 'Text', 'HTMLElement', 'HTMLAnchorElement', 'HTMLCanvasElement', 'HTMLVideoElement',
            'HTMLInputElement', 'HTMLTextAreaElement', 'HTMLScriptElement'].forEach(function (name) {
            var ctor = N[name];
            T.eq(String(T.thrown(function () { return new ctor(); })), 'TypeError: function is not a constructor', name);
        });
    });

    T.finish();
})();
