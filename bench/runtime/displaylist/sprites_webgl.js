// The same 10,000 moving sprites through a minimal batched renderer in script on the WebGL
// bindings: one vertex array filled per frame, one upload, one draw. Run by
// displaylist_sprites_bench beside sprites_displaylist.js.
(function () {
    var N = velmo_native;
    var COUNT = 10000, WARM = 10, FRAMES = 60, built = false, reported = false;
    var image = new N.Image();
    var gl = null, frame = 0, ready = false;
    var sum = { cpu: 0, finish: 0 };
    var pixel = new Uint8Array(4);
    var vertices = new Float32Array(COUNT * 16);
    function now() { return performance.now(); }

    function build() {
        var canvas = N.createCanvas(true);
        canvas.width = 320;
        canvas.height = 240;
        N.setCanvasStyleWidth(N.getWindowInnerWidth());
        N.setCanvasStyleHeight(N.getWindowInnerHeight());
        gl = N.getContext(canvas, 1, 15);
        gl.canvas = canvas;
        var vs = gl.createShader(gl.VERTEX_SHADER);
        gl.shaderSource(vs, 'attribute vec2 p; attribute vec2 uv; varying vec2 v; void main() {' +
            ' v = uv; gl_Position = vec4(p.x / 160.0 - 1.0, 1.0 - p.y / 120.0, 0.0, 1.0); }');
        gl.compileShader(vs);
        var fs = gl.createShader(gl.FRAGMENT_SHADER);
        gl.shaderSource(fs, 'precision mediump float; varying vec2 v; uniform sampler2D t;' +
            ' void main() { gl_FragColor = texture2D(t, v); }');
        gl.compileShader(fs);
        var program = gl.createProgram();
        gl.attachShader(program, vs);
        gl.attachShader(program, fs);
        gl.linkProgram(program);
        gl.useProgram(program);
        var indices = new Uint16Array(COUNT * 6);
        for (var q = 0; q < COUNT; q++) {
            var b = (q * 4) & 0xFFFF;
            indices.set([b, b + 1, b + 2, b, b + 2, b + 3], q * 6);
        }
        // Indices are 16-bit: the quads go in ranges of 16,384 vertices.
        var indexBuffer = gl.createBuffer();
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indexBuffer);
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, indices, gl.STATIC_DRAW);
        var vertexBuffer = gl.createBuffer();
        var texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, 1);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, { nativeImage: image });
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS))
            console.error('sprites_webgl: ' + gl.getShaderInfoLog(vs) + gl.getShaderInfoLog(fs) + gl.getProgramInfoLog(program));
        ready = { p: gl.getAttribLocation(program, 'p'), uv: gl.getAttribLocation(program, 'uv'),
            program: program, vertexBuffer: vertexBuffer, indexBuffer: indexBuffer, texture: texture };
        gl.enableVertexAttribArray(ready.p);
        gl.enableVertexAttribArray(ready.uv);
    }

    function tick() {
        requestAnimationFrame(tick);
        // The motion counts frames from the build, and stops after the measured frames, so the
        // two scenes end on one picture whenever their atlas finished loading.
        if (loaded && !built) {
            built = true;
            build();
        }
        if (built && frame < WARM + FRAMES)
            frame++;
        if (!ready)
            return;
        var t0 = now();
        for (var k = 0; k < COUNT; k++) {
            var t = frame * 0.02 + k * 0.37;
            var x = 150 + Math.cos(t) * (40 + (k % 97)), y = 110 + Math.sin(t * 1.3) * (30 + (k % 71));
            var u = (k % 2) * 0.5, v = ((k >> 1) % 2) * 0.5, o = k * 16;
            vertices[o] = x; vertices[o + 1] = y; vertices[o + 2] = u; vertices[o + 3] = v;
            vertices[o + 4] = x + 16; vertices[o + 5] = y; vertices[o + 6] = u + 0.5; vertices[o + 7] = v;
            vertices[o + 8] = x + 16; vertices[o + 9] = y + 16; vertices[o + 10] = u + 0.5; vertices[o + 11] = v + 0.5;
            vertices[o + 12] = x; vertices[o + 13] = y + 16; vertices[o + 14] = u; vertices[o + 15] = v + 0.5;
        }
        gl.clearColor(0, 0, 0, 0);  // as the display list clears
        gl.clear(gl.COLOR_BUFFER_BIT);
        // The window's GL context is shared: bind what this frame draws with.
        gl.useProgram(ready.program);
        gl.bindTexture(gl.TEXTURE_2D, ready.texture);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ready.indexBuffer);
        gl.bindBuffer(gl.ARRAY_BUFFER, ready.vertexBuffer);
        gl.bufferData(gl.ARRAY_BUFFER, vertices, gl.STREAM_DRAW);
        for (var first = 0; first < COUNT; first += 4096) {
            var quads = Math.min(4096, COUNT - first);
            gl.vertexAttribPointer(ready.p, 2, gl.FLOAT, false, 16, first * 64);
            gl.vertexAttribPointer(ready.uv, 2, gl.FLOAT, false, 16, first * 64 + 8);
            gl.drawElements(gl.TRIANGLES, quads * 6, gl.UNSIGNED_SHORT, 0);
        }
        var t1 = now();
        if (frame === 1 && gl.getError())
            console.error('sprites_webgl: a GL error in the first frame');
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        var t2 = now();
        if (frame > WARM && !reported) {
            sum.cpu += t1 - t0;
            sum.finish += t2 - t1;
        }
        if (frame === WARM + FRAMES && !reported) {
            reported = true;
            console.log('BENCH script-batched WebGL ms/frame: total ' + (sum.cpu / FRAMES).toFixed(3) +
                ' in ' + Math.ceil(COUNT / 4096) + ' draw calls; GL completion ' + (sum.finish / FRAMES).toFixed(3));
        }
    }
    var loaded = false;
    image.onload = function () { loaded = true; };
    image.loadByBase64('data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAASElEQVR42u3OMQ0AIAxFwYqoiIpABLJRUhFdigc+CQl5w+1nGdGKWENiBAgQIECAAIHngZjZCneXXAlU1RECBAgQIEDgn4BiA0+oCN+CZcLIAAAAAElFTkSuQmCC');
    requestAnimationFrame(tick);
})();
