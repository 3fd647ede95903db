// Framebuffer source rectangles a page can give: any integers, the edges of a 32-bit integer
// included. readPixels, copyTexImage2D, copyTexSubImage2D, the saved picture and the 2D canvas's
// read-back never crash, and every pixel outside the framebuffer reads as zero, as WebGL defines
// it; the pixels inside read what the framebuffer holds. Run directly and with the batch writer.
(function () {
    var T = VelmoTest;
    var gl = T.windowWebGL(16);
    var MAX = 2147483647, MIN = -2147483648;
    var SIDE = 8;
    var COLOUR = [10, 200, 30, 255];

    // Rectangles against an 8 × 8 framebuffer: inside, across each edge, at the int edges.
    var rects = [
        { what: 'inside', x: 2, y: 1, w: 4, h: 3 },
        { what: 'across the origin', x: -2, y: -3, w: 4, h: 5 },
        { what: 'across the far corner', x: 6, y: 7, w: 4, h: 2 },
        { what: 'around the whole', x: -1, y: -1, w: 10, h: 10 },
        { what: 'past the right edge', x: SIDE, y: 0, w: 2, h: 2 },
        { what: 'x at the largest int', x: MAX, y: 0, w: 1, h: 1 },
        { what: 'x one below the largest, two wide', x: MAX - 1, y: 0, w: 2, h: 1 },
        { what: 'y at the largest int', x: 0, y: MAX, w: 1, h: 1 },
        { what: 'x and y at the smallest int', x: MIN, y: MIN, w: 2, h: 2 },
        { what: 'x at the smallest int, y inside', x: MIN, y: 3, w: 3, h: 1 },
    ];

    // What a read of the rectangle gives: the colour inside the framebuffer, zeros outside.
    function expected(r, side, colour) {
        var out = [];
        for (var j = 0; j < r.h; j++) {
            for (var i = 0; i < r.w; i++) {
                var x = r.x + i, y = r.y + j;
                var inside = x >= 0 && x < side && y >= 0 && y < side;
                out.push.apply(out, inside ? colour : [0, 0, 0, 0]);
            }
        }
        return out;
    }
    function read(x, y, w, h) {
        var out = new Uint8Array(w * h * 4);
        out.fill(0xEE);
        gl.readPixels(x, y, w, h, gl.RGBA, gl.UNSIGNED_BYTE, out);
        return Array.prototype.slice.call(out);
    }
    // A side × side texture attached to a new framebuffer, which stays bound.
    function framebufferOf(side, colour) {
        var texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, side, side, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        var framebuffer = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        if (colour) {
            gl.clearColor(colour[0] / 255, colour[1] / 255, colour[2] / 255, colour[3] / 255);
            gl.clear(gl.COLOR_BUFFER_BIT);
        }
        return { texture: texture, framebuffer: framebuffer };
    }
    // The w × h picture of a texture, read through a framebuffer of its own.
    function readTexture(texture, w, h) {
        var framebuffer = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        var pixels = read(0, 0, w, h);
        gl.deleteFramebuffer(framebuffer);
        return pixels;
    }

    T.test('readPixels reads zeros outside the framebuffer, at any coordinates', function () {
        var source = framebufferOf(SIDE, COLOUR);
        rects.forEach(function (r) {
            T.same(read(r.x, r.y, r.w, r.h), expected(r, SIDE, COLOUR), r.what);
            T.eq(gl.getError(), gl.NO_ERROR, r.what + ': no error');
        });
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        gl.deleteFramebuffer(source.framebuffer);
        // The window's own framebuffer, drawn this frame: the edges read zeros too.
        gl.clearColor(1, 1, 1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        [[MAX, 0], [0, MAX], [MIN, MIN], [MAX - 1, MAX - 1]].forEach(function (at) {
            T.same(read(at[0], at[1], 1, 1), [0, 0, 0, 0], 'the window at ' + at);
        });
        T.same(read(0, 0, 1, 1), [255, 255, 255, 255], 'the window inside');
        T.eq(gl.getError(), gl.NO_ERROR, 'the window: no error');
    });

    T.test('copyTexImage2D makes zeros of what lies outside the framebuffer', function () {
        var source = framebufferOf(SIDE, COLOUR);
        rects.forEach(function (r) {
            var target = gl.createTexture();
            gl.bindTexture(gl.TEXTURE_2D, target);
            gl.bindFramebuffer(gl.FRAMEBUFFER, source.framebuffer);
            gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, r.x, r.y, r.w, r.h, 0);
            T.eq(gl.getError(), gl.NO_ERROR, r.what + ': no error');
            T.same(readTexture(target, r.w, r.h), expected(r, SIDE, COLOUR), r.what);
            gl.deleteTexture(target);
        });
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    });

    T.test('copyTexSubImage2D writes zeros where its source lies outside', function () {
        var source = framebufferOf(SIDE, COLOUR);
        var old = [90, 90, 90, 90];
        rects.forEach(function (r) {
            // A texture of the old colour, as large as the rectangle and a border of one texel.
            var w = r.w + 2, h = r.h + 2;
            var fill = new Uint8Array(w * h * 4);
            for (var i = 0; i < fill.length; i++)
                fill[i] = old[i % 4];
            var target = gl.createTexture();
            gl.bindTexture(gl.TEXTURE_2D, target);
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, fill);
            gl.bindFramebuffer(gl.FRAMEBUFFER, source.framebuffer);
            gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 1, 1, r.x, r.y, r.w, r.h);
            T.eq(gl.getError(), gl.NO_ERROR, r.what + ': no error');
            var got = readTexture(target, w, h);
            var want = expected(r, SIDE, COLOUR);
            var copied = [], border = [];
            for (var y = 0; y < h; y++) {
                for (var x = 0; x < w; x++) {
                    var texel = got.slice((y * w + x) * 4, (y * w + x) * 4 + 4);
                    if (x >= 1 && x <= r.w && y >= 1 && y <= r.h)
                        copied.push.apply(copied, texel);
                    else
                        border.push(texel.join(','));
                }
            }
            T.same(copied, want, r.what);
            T.ok(border.every(function (t) { return t === old.join(','); }), r.what + ': the border kept');
            gl.deleteTexture(target);
        });
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    });

    T.test('a picture saved from any rectangle is written', function () {
        gl.clearColor(0, 0, 1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        [[0, 0], [MAX, 0], [MIN, MIN], [MAX - 4, MAX - 4]].forEach(function (at) {
            var path = gl.toTempFilePathSync(at[0], at[1], 4, 4, 4, 4, false, 1);
            T.ok(typeof path === 'string' && path.length > 0, 'saved from ' + at + ': ' + path);
        });
        T.eq(gl.getError(), gl.NO_ERROR, 'no error');
    });

    T.test('the 2D canvas reads zeros outside at any coordinates', function () {
        var canvas = velmo_native.createCanvas(false);
        canvas.width = canvas.height = 4;
        var ctx = canvas.getContext('2d');
        ctx.fillStyle = 'rgb(10, 200, 30)';
        ctx.fillRect(0, 0, 4, 4);
        [[MAX, 0], [0, MAX], [MIN, MIN], [-1, -1]].forEach(function (at) {
            var data = Array.prototype.slice.call(ctx.getImageData(at[0], at[1], 2, 2).data);
            T.same(data, expected({ x: at[0], y: at[1], w: 2, h: 2 }, 4, COLOUR), '2D at ' + at);
        });
    });

    T.finish();
})();
