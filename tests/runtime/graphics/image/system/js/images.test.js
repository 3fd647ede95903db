// Images inside the running game (runtime mode 2, a 16 x 16 window at scale 1): an Image loads a
// base64 PNG on a later frame; WebGL uploads it with texImage2D (flipped and premultiplied) and
// draws it over the whole canvas; the picture is read back, exported as a data URL and saved as a
// JPEG. The test prints what the C++ side checks with outside tools (node's pngjs, ffmpeg):
// "PIXELS <hex, bottom row first>", "DATAURL <url>", "TEMPFILE <script path>"; from frame 60 on
// the quad is drawn every frame, for the frame dump.
(function () {
    'use strict';
    var T = VelmoTest;
    var N = velmo_native;
    var host = VelmoTestHost;

    // 4 x 4: red, green over blue, white at alpha 128, in 2 x 2 quadrants.
    var QUADRANTS = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAYAAACp8Z5+AAAAGklEQV' +
        'R42mP4z8DwH4SRIJoAlA8CDSCMIQAAgRIl3Sd+D/kAAAAASUVORK5CYII=';
    var DUMP_FRAME = 60;

    var frames = 0;
    function advance() {
        frames++;
        return T.advance(1);
    }
    function settle(done) {
        for (var i = 0; i < 120 && !done(); i++)
            advance();
    }

    var width = N.getWindowInnerWidth() * N.getDevicePixelRatio();
    var height = N.getWindowInnerHeight() * N.getDevicePixelRatio();
    var canvas = N.createCanvas(true);
    canvas.width = width;
    canvas.height = height;
    N.setCanvasStyleWidth(N.getWindowInnerWidth());
    N.setCanvasStyleHeight(N.getWindowInnerHeight());
    var gl = N.getContext(canvas, 1, 15);
    gl.canvas = canvas;
    var picture = null;

    function makeImage(events) {
        var image = new N.Image();
        image.onload = function () { events.push('load'); };
        image.onerror = function () { events.push('error'); };
        return image;
    }

    T.test('an Image loads a data URL on a later frame and tells its size', function () {
        var events = [];
        var image = makeImage(events);
        T.eq(image.width, 0);
        image.loadByBase64(QUADRANTS);
        T.same(events, [], 'not at once');
        settle(function () { return events.length > 0; });
        T.same(events, ['load']);
        T.eq(image.width, 4);
        T.eq(image.height, 4);
        T.eq(image.isCompressed, false);
        T.ok(image.imageId > 0, 'an id');
        picture = image;
    });

    T.test('bad data fails once; remote addresses are left to the browser script', function () {
        var events = [];
        var image = makeImage(events);
        image.loadByBase64('data:image/png;base64,');
        settle(function () { return events.length > 0; });
        T.same(events, ['error']);
        image.loadByPath('HTTPS://example.com/a.png');
        for (var i = 0; i < 5; i++)
            advance();
        T.same(events, ['error'], 'nothing more');
    });

    var program, buffer, texture;
    function drawQuad() {
        gl.viewport(0, 0, width, height);
        gl.useProgram(program);
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        var position = gl.getAttribLocation(program, 'a_position');
        gl.enableVertexAttribArray(position);
        gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 8, 0);
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.uniform1i(gl.getUniformLocation(program, 'u_texture'), 0);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }

    T.test('texImage2D uploads the image, a quad shows it, and the picture leaves', function () {
        T.ok(picture, 'the image of the first test');
        function shader(type, text) {
            var s = gl.createShader(type);
            gl.shaderSource(s, text);
            gl.compileShader(s);
            return s;
        }
        program = gl.createProgram();
        gl.attachShader(program, shader(gl.VERTEX_SHADER,
            'attribute vec2 a_position; varying vec2 v_coord;' +
            'void main() { v_coord = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }'));
        gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
            'precision mediump float; uniform sampler2D u_texture; varying vec2 v_coord;' +
            'void main() { gl_FragColor = texture2D(u_texture, v_coord); }'));
        gl.linkProgram(program);
        buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);

        texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, 1);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, 1);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, { nativeImage: picture });
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        T.eq(gl.getError(), gl.NO_ERROR);

        gl.clearColor(0, 0, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        drawQuad();
        var pixels = new Uint8Array(width * height * 4);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        function at(x, y) {  // y from the bottom
            var i = (y * width + x) * 4;
            return [pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]];
        }
        // Flipped on upload, the image stands upright; its white quadrant is premultiplied.
        T.same(at(width / 4, height * 3 / 4), [255, 0, 0, 255], 'top left');
        T.same(at(width * 3 / 4, height * 3 / 4), [0, 255, 0, 255], 'top right');
        T.same(at(width / 4, height / 4), [0, 0, 255, 255], 'bottom left');
        T.same(at(width * 3 / 4, height / 4), [128, 128, 128, 128], 'bottom right');

        var hex = '';
        for (var i = 0; i < pixels.length; i++)
            hex += (pixels[i] < 16 ? '0' : '') + pixels[i].toString(16);
        host.print('PIXELS ' + hex);
        var url = canvas.toDataURL();
        T.eq(url.indexOf('data:image/png;base64,'), 0);
        host.print('DATAURL ' + url);
        var path = gl.toTempFilePathSync(0, 0, width, height, width, height, true, 1);
        T.ok(/^user:\/\/tmp\/tmp_1\d+\.jpg$/.test(path), path);
        host.print('TEMPFILE ' + path);
    });

    T.test('a source that is no Image reads as none: a 1 x 1 placeholder', function () {
        var other = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, other);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, { nativeImage: buffer });
        T.eq(gl.getError(), gl.NO_ERROR);
        var framebuffer = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, other, 0);
        var pixel = new Uint8Array([9, 9, 9, 9]);
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        T.same(Array.prototype.slice.call(pixel), [0, 0, 0, 0]);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    });

    T.test('the quad is drawn every frame until the dump', function () {
        requestAnimationFrame(function frame() {
            drawQuad();
            requestAnimationFrame(frame);
        });
        while (frames < DUMP_FRAME)
            advance();
        T.eq(frames, DUMP_FRAME);
    });

    T.finish();
})();
