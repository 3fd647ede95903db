// The browser script's 2D canvas inside the running game: colour parsing read back as pixels,
// the font and style send rules, drawImage's errors, getContext's kinds, and images sharing one
// download.
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    function canvas2d(w, h) {
        var canvas = N.createCanvas(false);
        canvas.width = w || 8;
        canvas.height = h || 8;
        return canvas.getContext('2d');
    }
    // Records the calls of one native function on this context only.
    function record(ctx, name) {
        var calls = [];
        var original = ctx[name];
        ctx[name] = function () {
            calls.push(Array.prototype.slice.call(arguments));
            return original.apply(this, arguments);
        };
        return calls;
    }
    function pixelOf(ctx, colour) {
        ctx.clearRect(0, 0, 8, 8);
        ctx.fillStyle = colour;
        ctx.fillRect(0, 0, 8, 8);
        return Array.prototype.slice.call(ctx.getImageData(2, 2, 1, 1).data);
    }

    T.test('colour strings', function () {
        var ctx = canvas2d();
        var lines = T.captureConsole();
        var cases = [
            ['#F00', [255, 0, 0, 255]],
            ['#00ff0080', [0, 255, 0, 128]],
            ['rgb(0, 0, 255)', [0, 0, 255, 255]],
            ['hsl(120, 100%, 50%)', [0, 255, 0, 255]],
            ['Red', [255, 0, 0, 255]],
            ['navy', [0, 0, 128, 255]],
            ['hsl(120, 100, 50%)', [255, 255, 255, 255]],
            ['no colour', [255, 255, 255, 255]],
        ];
        cases.forEach(function (c) { T.same(pixelOf(ctx, c[0]), c[1], c[0]); });
        T.eq(ctx.fillStyle, 'no colour', 'the stored value');
        // Alpha 0.5 packs as 127; the surface stores premultiplied colours, so red comes back
        // within rounding.
        var half = pixelOf(ctx, 'rgba(255,0,0,0.5)');
        T.eq(half[3], 127, 'alpha');
        T.ok(half[0] >= 253 && half[1] === 0, 'red ' + half);
        T.ok(lines.some(function (l) {
            return l.level === 'error' && l.args[0] === 'parseColorString error: ';
        }), 'the hsl error');
        T.eq(lines.filter(function (l) { return l.level === 'warn'; }).length, 2, 'two failures');
    });

    T.test('styles: the default fill is black, objects that are not gradients are ignored', function () {
        var ctx = canvas2d();
        T.eq(ctx.fillStyle, '#000');
        ctx.fillRect(0, 0, 8, 8);
        T.same(Array.prototype.slice.call(ctx.getImageData(1, 1, 1, 1).data), [0, 0, 0, 255]);
        var sent = record(ctx, 'nativeSetFillStyle');
        ctx.fillStyle = { not: 'a gradient' };
        T.eq(sent.length, 0, 'nothing sent');
        T.eq(ctx.fillStyle, '#000', 'unchanged');
        ctx.fillStyle = '#000';
        ctx.fillStyle = '#000';
        T.eq(sent.length, 2, 'colours are sent every time');
        var g = ctx.createLinearGradient(0, 0, 8, 0);
        g.addColorStop(0, '#0f0');
        g.addColorStop(1, '#0f0');
        ctx.fillStyle = g;
        T.eq(sent[2].length, 2, 'kind and buffer');
        T.eq(sent[2][1].byteLength, 4 * (4 + 2 * 2), 'coordinates and two stops');
        ctx.fillRect(0, 0, 8, 8);
        T.same(Array.prototype.slice.call(ctx.getImageData(4, 4, 1, 1).data), [0, 255, 0, 255]);
    });

    T.test('font strings and their send rules', function () {
        var ctx = canvas2d();
        var paths = record(ctx, 'nativeSetFontPath');
        var infos = record(ctx, 'nativeSetFontInfo');
        ctx.font = 'bold 20px Arial, sans-serif';
        T.same(paths, [['Arial, sans-serif']], 'the typeface');
        T.same(infos, [[20, true, false]], 'size, bold, italic');
        ctx.font = 'bold 20px Arial, sans-serif';
        T.eq(paths.length, 1, 'the same typeface is not sent again');
        T.eq(infos.length, 2, 'the info is');
        ctx.font = 'italic large serif';
        T.eq(infos.length, 2, 'without px nothing is sent');
        T.eq(ctx.font, 'italic large serif', 'but the text is kept');
    });

    T.test('registerFontMapping: the 2D font path, and the display list only while it is active', function () {
        T.eq(window.velmo, undefined, 'no framework yet');
        var framework = {};
        T.setGlobal('velmo', framework);
        var register = framework.registerFontMapping;
        T.eq(typeof register, 'function', 'the framework\'s object gains it');
        var custom = [];
        var original = N.nrSetCustomFont;
        var wasActive = N.nativeRenderActive;
        N.nrSetCustomFont = function (name, path) { custom.push([name, path]); };
        try {
            N.nativeRenderActive = false;
            register('Mapped Face', 'fonts/mapped.ttf');
            T.same(custom, [], 'no display list: nothing sent');
            N.nativeRenderActive = true;
            register('Other Face', 'fonts/other.ttf');
            T.same(custom, [['Other Face', 'fonts/other.ttf']], 'sent while the display list is active');
        } finally {
            N.nrSetCustomFont = original;
            N.nativeRenderActive = wasActive;
        }
        T.eq(N.fontMapping['Mapped Face'], 'fonts/mapped.ttf', 'recorded either way');
        T.eq(N.fontMapping['Other Face'], 'fonts/other.ttf');
        var ctx = canvas2d();
        var paths = record(ctx, 'nativeSetFontPath');
        ctx.font = '12px Mapped Face';
        ctx.font = '12px Unmapped';
        T.same(paths, [['fonts/mapped.ttf'], ['Unmapped']], 'the mapped path, else the family');
    });

    T.test('globalAlpha, textAlign and composite are sent when they change', function () {
        var ctx = canvas2d();
        var alpha = record(ctx, 'nativeSetGlobalAlpha');
        ctx.globalAlpha = 0.5;
        ctx.globalAlpha = 0.5;
        T.same(alpha, [[0.5]]);
        var composite = record(ctx, 'nativeSetComposite');
        ctx.globalCompositeOperation = 'lighter';
        ctx.globalCompositeOperation = 'no-such-mode';
        T.same(composite, [[9]]);
        T.eq(ctx.globalCompositeOperation, 'lighter');
        var widths = record(ctx, 'nativeSetLineWidth');
        ctx.lineWidth = 0;
        ctx.lineWidth = -2;
        ctx.lineWidth = '3';
        ctx.lineWidth = [4];
        T.same(widths, [[3], [4]]);
    });

    T.test('save and restore bring the properties back, and restored values are sent again', function () {
        var ctx = canvas2d();
        ctx.fillStyle = '#0000ff';
        ctx.lineWidth = 2;
        ctx.textAlign = 'center';
        ctx.save();
        ctx.fillStyle = '#ff0000';
        ctx.strokeStyle = '#00ff00';
        ctx.lineWidth = 9;
        ctx.lineCap = 'round';
        ctx.globalAlpha = 0.5;
        ctx.textAlign = 'right';
        ctx.font = '20px serif';
        ctx.restore();
        T.same([ctx.fillStyle, ctx.strokeStyle, ctx.lineWidth, ctx.lineCap, ctx.globalAlpha, ctx.textAlign],
            ['#0000ff', '#000', 2, 'butt', 1, 'center']);
        var alpha = record(ctx, 'nativeSetGlobalAlpha');
        ctx.globalAlpha = 0.5;
        T.same(alpha, [[0.5]], 'the value before the restore is a change again');
        ctx.restore();
        T.eq(ctx.fillStyle, '#0000ff', 'a restore with nothing saved changes nothing');
    });

    T.test('save and restore keep the text settings and the shadow, nested', function () {
        var cases = [
            ['font', '12px "DejaVu Sans"', 'bold 30px serif', '10px sans-serif'],
            ['textAlign', 'center', 'right', 'left'],
            ['textBaseline', 'top', 'middle', 'alphabetic'],
            ['shadowColor', '#ff0000', 'rgba(0, 0, 255, 0.5)', 'rgba(0, 0, 0, 0)'],
            ['shadowBlur', 4, 12, 0],
            ['shadowOffsetX', 3, -7, 0],
        ];
        cases.forEach(function (c) {
            var name = c[0], outer = c[1], inner = c[2], initial = c[3];
            var ctx = canvas2d();
            T.eq(ctx[name], initial, name + ' at first');
            ctx.save();
            ctx[name] = outer;
            ctx.save();
            ctx[name] = inner;
            T.eq(ctx[name], inner, name + ' as set');
            ctx.restore();
            T.eq(ctx[name], outer, name + ' restored once');
            ctx.restore();
            T.eq(ctx[name], initial, name + ' restored twice');
        });
        var ctx = canvas2d();
        ctx.shadowBlur = 4;
        ctx.shadowBlur = -1;
        ctx.shadowBlur = NaN;
        ctx.shadowColor = 5;
        T.same([ctx.shadowBlur, ctx.shadowColor], [4, 'rgba(0, 0, 0, 0)'], 'values a browser ignores');
    });

    T.test('the font restored is the one text is measured and drawn with', function () {
        var ctx = canvas2d();
        ctx.font = '10px "DejaVu Sans"';
        var before = ctx.measureText('Velmo measures').width;
        ctx.save();
        ctx.font = 'bold 30px serif';
        var inner = ctx.measureText('Velmo measures').width;
        ctx.restore();
        T.ok(inner > before * 2, 'the inner font is larger');
        T.eq(ctx.measureText('Velmo measures').width, before, 'measured with the restored font');
        var sizes = record(ctx, 'nativeSetFontInfo');
        ctx.font = 'bold 30px serif';
        T.same(sizes, [[30, true, false]], 'the inner font is a change again');
    });

    T.test('toTempFilePathSync saves the canvas\'s own context and makes none', function () {
        var webgl = N.createCanvas(false);
        var context = webgl.getContext('webgl');
        var saves = record(context, 'toTempFilePathSync');
        webgl.toTempFilePathSync({ fileType: 'jpg', quality: 0.5 });
        T.same(saves, [[0, 0, webgl.width, webgl.height, webgl.width, webgl.height, true, 0.5]],
            'the WebGL context saves a WebGL canvas');
        var blank = N.createCanvas(false);
        var lines = T.captureConsole();
        T.eq(blank.toTempFilePathSync(), '', 'no context: nothing drawn');
        T.ok(lines.some(function (l) { return l.level === 'warn'; }), 'said so');
        T.ok(!!blank.getContext('webgl'), 'the canvas still takes a WebGL context');
        var flat = canvas2d(4, 4);
        T.ok(flat.canvas.toTempFilePathSync({ fileType: 'jpg' }) !== '', 'a 2D canvas as before');
    });

    T.test('drawImage errors', function () {
        var ctx = canvas2d();
        T.thrown(function () { ctx.drawImage(null, 0, 0); }, 'no source');
        var image = new Image();
        T.thrown(function () { ctx.drawImage(image, 0, 0, 4); }, 'four arguments');
        var calls = record(ctx, 'nativeDrawCanvas');
        ctx.drawImage(canvas2d().canvas, 0, 0, 4);
        T.eq(calls.length, 0, 'a canvas with four arguments does nothing');
        ctx.drawImage(canvas2d().canvas, 0, 0);
        T.eq(calls.length, 1, 'with three it draws');
    });

    T.test('getContext kinds', function () {
        var canvas = N.createCanvas(false);
        var gl = canvas.getContext('webgl');
        T.ok(!!gl, 'webgl');
        T.eq(canvas.getContext('2d'), null, '2d on a WebGL canvas');
        T.eq(canvas.getContext('webgl'), gl, 'the same context again');
        T.eq(canvas.getContext('bitmaprenderer'), null, 'unknown kinds');
        var other = N.createCanvas(false);
        var ctx = other.getContext('2d');
        T.ok(ctx instanceof CanvasRenderingContext2D, 'a 2D context');
        T.eq(ctx.canvas, other, 'its canvas');
        T.eq(other.getContext('webgl'), null, 'webgl on a 2D canvas');
        T.thrown(function () { new N.CanvasRenderingContext2D(); }, 'not a constructor');
    });

    T.test('two images of one URL share one download and both load', function () {
        var downloads = T.stubNative('loadResource');
        var a = new Image(), b = new Image();
        var events = [];
        a.addEventListener('error', function () { events.push('a error'); });
        b.addEventListener('error', function () { events.push('b error'); });
        a.src = 'http://example.invalid/pic.png';
        b.src = 'http://example.invalid/pic.png';
        T.eq(downloads.length, 1, 'one request');
        var callbacks = downloads[0][1];
        callbacks.onHeader('', 404);
        callbacks.onSuccess('http://example.invalid/pic.png', '/nowhere');
        T.same(events, ['a error', 'b error'], 'both hear the failure');
        T.eq(b.src, 'http://example.invalid/pic.png', 'the source is kept');
    });

    T.test('base64 images load and draw', function () {
        var source = canvas2d(2, 2);
        source.fillStyle = '#00f';
        source.fillRect(0, 0, 2, 2);
        var image = new Image();
        var loaded = false;
        image.onload = function () { loaded = true; };
        image.addEventListener('load', function () { loaded = true; });
        image.src = source.canvas.toDataURL();
        for (var i = 0; i < 100 && !loaded; i++)
            T.advance(1);
        T.ok(loaded, 'loaded');
        T.eq(image.width, 2);
        var ctx = canvas2d();
        ctx.drawImage(image, 0, 0, 8, 8);
        T.same(Array.prototype.slice.call(ctx.getImageData(4, 4, 1, 1).data), [0, 0, 255, 255]);
    });

    T.test('image data round trip', function () {
        var ctx = canvas2d();
        var data = ctx.createImageData(2, 2);
        T.eq(data.data.length, 16);
        for (var i = 0; i < 16; i += 4) {
            data.data[i] = 10; data.data[i + 1] = 200; data.data[i + 2] = 30; data.data[i + 3] = 255;
        }
        ctx.putImageData(data, 3, 3);
        var back = ctx.getImageData(3, 3, 2, 2).data;
        T.same(Array.prototype.slice.call(back, 0, 4), [10, 200, 30, 255]);
        T.same(Array.prototype.slice.call(ctx.getImageData(2, 2, 1, 1).data), [0, 0, 0, 0]);
        T.eq(ctx.measureText('').width, 0);
    });

    T.finish();
})();
