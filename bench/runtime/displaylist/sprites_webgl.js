// The sprites through a minimal batched renderer in script on the WebGL bindings: per frame the
// script fills one vertex array ("fill"), then uploads it and draws it in ranges of 4,096 quads
// over a static index list ("gl calls"), GL's completion apart. Needs sprites_common.js first.
(function () {
    var N = velmo_native, B = SpritesBench, COUNT = B.COUNT, RANGE = 4096;
    var spans = new B.Spans('webgl', ['fill', 'calls', 'gl']);
    var gl = null, ready = null, pixel = new Uint8Array(4), at = { x: 0, y: 0 };
    var vertices = new Float32Array(COUNT * 16);

    function shader(type, text) {
        var s = gl.createShader(type);
        gl.shaderSource(s, text);
        gl.compileShader(s);
        return s;
    }

    function build(image) {
        var canvas = N.createCanvas(true);
        canvas.width = B.WIDTH;
        canvas.height = B.HEIGHT;
        N.setCanvasStyleWidth(N.getWindowInnerWidth());
        N.setCanvasStyleHeight(N.getWindowInnerHeight());
        gl = N.getContext(canvas, 1, 15);
        gl.canvas = canvas;
        var vs = shader(gl.VERTEX_SHADER, 'attribute vec2 p; attribute vec2 uv; varying vec2 v; void main() {' +
            ' v = uv; gl_Position = vec4(p.x / 160.0 - 1.0, 1.0 - p.y / 120.0, 0.0, 1.0); }');
        var fs = shader(gl.FRAGMENT_SHADER, 'precision mediump float; varying vec2 v; uniform sampler2D t;' +
            ' void main() { gl_FragColor = texture2D(t, v); }');
        var program = gl.createProgram();
        gl.attachShader(program, vs);
        gl.attachShader(program, fs);
        gl.linkProgram(program);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS))
            console.error('sprites_webgl: ' + gl.getShaderInfoLog(vs) + gl.getShaderInfoLog(fs) + gl.getProgramInfoLog(program));
        // Every range draws the same quads' indices from its own first vertex.
        var indices = new Uint16Array(RANGE * 6);
        for (var q = 0; q < RANGE; q++) {
            var b = q * 4;
            indices.set([b, b + 1, b + 2, b, b + 2, b + 3], q * 6);
        }
        var indexBuffer = gl.createBuffer();
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indexBuffer);
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, indices, gl.STATIC_DRAW);
        var texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, 1);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, { nativeImage: image });
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
        ready = { p: gl.getAttribLocation(program, 'p'), uv: gl.getAttribLocation(program, 'uv'),
            program: program, vertexBuffer: gl.createBuffer(), indexBuffer: indexBuffer, texture: texture };
        gl.enableVertexAttribArray(ready.p);
        gl.enableVertexAttribArray(ready.uv);
    }

    function tick() {
        requestAnimationFrame(tick);
        if (!ready)
            return;
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);  // GL idle: no span pays for earlier frames
        spans.begin();
        for (var k = 0; k < COUNT; k++) {
            B.place(k, spans.frame, at);
            var x = at.x, y = at.y, u = (k % 2) * 0.5, v = ((k >> 1) % 2) * 0.5, o = k * 16;
            vertices[o] = x; vertices[o + 1] = y; vertices[o + 2] = u; vertices[o + 3] = v;
            vertices[o + 4] = x + 16; vertices[o + 5] = y; vertices[o + 6] = u + 0.5; vertices[o + 7] = v;
            vertices[o + 8] = x + 16; vertices[o + 9] = y + 16; vertices[o + 10] = u + 0.5; vertices[o + 11] = v + 0.5;
            vertices[o + 12] = x; vertices[o + 13] = y + 16; vertices[o + 14] = u; vertices[o + 15] = v + 0.5;
        }
        spans.mark('fill');
        gl.clearColor(0, 0, 0, 0);  // as the display list clears
        gl.clear(gl.COLOR_BUFFER_BIT);
        // The window's GL context is shared: bind what this frame draws with.
        gl.useProgram(ready.program);
        gl.bindTexture(gl.TEXTURE_2D, ready.texture);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ready.indexBuffer);
        gl.bindBuffer(gl.ARRAY_BUFFER, ready.vertexBuffer);
        gl.bufferData(gl.ARRAY_BUFFER, vertices, gl.STREAM_DRAW);
        for (var first = 0; first < COUNT; first += RANGE) {
            var quads = Math.min(RANGE, COUNT - first);
            gl.vertexAttribPointer(ready.p, 2, gl.FLOAT, false, 16, first * 64);
            gl.vertexAttribPointer(ready.uv, 2, gl.FLOAT, false, 16, first * 64 + 8);
            gl.drawElements(gl.TRIANGLES, quads * 6, gl.UNSIGNED_SHORT, 0);
        }
        spans.mark('calls');
        spans.countDraws();
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        spans.mark('gl');
        spans.end(function (pixels) {
            gl.readPixels(0, 0, B.WIDTH, B.HEIGHT, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        });
    }
    B.loadAtlas(build);
    requestAnimationFrame(tick);
})();
