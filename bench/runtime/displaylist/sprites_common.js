// What the sprite scenes share: 10,000 sprites of one 32 × 32 atlas (four 16 × 16 cells) moving
// on a 320 × 240 screen, the atlas, the timing of a frame's spans, and the WebGL calls of the two
// script renderers. Loaded before sprites_displaylist.js, sprites_webgl.js or
// sprites_scenegraph.js (velmo --js-test); displaylist_sprites_bench runs them.
//
// Each span is timed twice: the main thread's processor time (VelmoTestHost.threadCpuMs) and the
// wall clock. Before the first span of a frame the scene waits for GL to be idle (a one-pixel
// read), so no span pays for an earlier frame's work; after the last, the wait for this frame's
// GL work is timed apart as "gl". On llvmpipe the GL calls themselves process the vertices and
// sort the triangles into tiles on the calling thread: that work is in the processor time of
// the span that made the calls; the rasterising runs on llvmpipe's threads and is in "gl" only.
var SpritesBench = (function () {
    var COUNT = 10000, WARM = 10, FRAMES = 60, WIDTH = 320, HEIGHT = 240;
    var host = VelmoTestHost;

    // Where sprite k is in frame f: both scenes end on one picture.
    function place(k, f, out) {
        var t = f * 0.02 + k * 0.37;
        out.x = 150 + Math.cos(t) * (40 + (k % 97));
        out.y = 110 + Math.sin(t * 1.3) * (30 + (k % 71));
    }

    // Sums per span over the measured frames; `names` in the order the frame passes them.
    function Spans(label, names) {
        this.label = label;
        this.names = names;
        this.cpu = {};
        this.wall = {};
        this.draws = 0;
        this.frame = 0;
        for (var i = 0; i < names.length; i++)
            this.cpu[names[i]] = this.wall[names[i]] = 0;
    }
    Spans.prototype.measuring = function () { return this.frame > WARM && this.frame <= WARM + FRAMES; };
    // Starts a frame's spans; the frame number moves the sprites.
    Spans.prototype.begin = function () {
        if (this.frame <= WARM + FRAMES)
            this.frame++;
        this.drawsBefore = host.drawCalls();
        this.lastCpu = host.threadCpuMs();
        this.lastWall = performance.now();
    };
    Spans.prototype.mark = function (name) {
        var c = host.threadCpuMs(), w = performance.now();
        if (this.measuring()) {
            this.cpu[name] += c - this.lastCpu;
            this.wall[name] += w - this.lastWall;
        }
        this.lastCpu = c;
        this.lastWall = w;
    };
    // Adds `ms` measured elsewhere (a part of a span, as both processor and wall time).
    Spans.prototype.record = function (name, ms) {
        if (this.measuring()) {
            this.cpu[name] += ms;
            this.wall[name] += ms;
        }
    };
    // Draw calls of the frame so far, counted once the frame's GL calls are made.
    Spans.prototype.countDraws = function () {
        if (this.measuring())
            this.draws += host.drawCalls() - this.drawsBefore;
    };
    // After the last measured frame: one line the bench reads, "BENCH <label> name=cpu/wall ...
    // draws=n" in ms (draws) per frame, then "PICTURE <width> <height> <hex RGBA>" of that frame
    // as `read(pixels)` reads it back from GL (rows bottom up), for the bench to compare the two
    // scenes' pictures. The window's own picture cannot serve: under --js-test the launch screen
    // stays over it.
    Spans.prototype.end = function (read) {
        if (this.frame !== WARM + FRAMES || this.reported)
            return;
        this.reported = true;
        var line = 'BENCH ' + this.label;
        for (var i = 0; i < this.names.length; i++) {
            var n = this.names[i];
            line += ' ' + n + '=' + (this.cpu[n] / FRAMES).toFixed(3) + '/' + (this.wall[n] / FRAMES).toFixed(3);
        }
        host.print(line + ' draws=' + (this.draws / FRAMES).toFixed(1));
        var pixels = new Uint8Array(WIDTH * HEIGHT * 4), digits = [];
        read(pixels);
        for (var k = 0; k < 256; k++)
            digits.push((k < 16 ? '0' : '') + k.toString(16));
        var hex = new Array(pixels.length);
        for (var p = 0; p < pixels.length; p++)
            hex[p] = digits[pixels[p]];
        host.print('PICTURE ' + WIDTH + ' ' + HEIGHT + ' ' + hex.join(''));
        host.finish(1, 0);
    };

    // The atlas, 32 × 32: the sprites show its four 16 × 16 cells.
    var ATLAS = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAASElEQVR42u3OMQ0AIAxFwYqoiIpABLJRUhFdigc+CQl5w+1nGdGKWENiBAgQIECAAIHngZjZCneXXAlU1RECBAgQIEDgn4BiA0+oCN+CZcLIAAAAAElFTkSuQmCC';
    function loadAtlas(then) {
        var image = new velmo_native.Image();
        image.onload = function () { then(image); };
        image.loadByBase64(ATLAS);
    }

    // The WebGL side both script renderers share: a program drawing (x, y, u, v) quads of the
    // atlas, a static index list of 4,096 quads, and the frame's calls: one upload of the vertex
    // array, then a draw per range of 4,096 quads from the range's first vertex.
    var RANGE = 4096;
    function WebGLBatch(image) {
        var N = velmo_native;
        var canvas = N.createCanvas(true);
        canvas.width = WIDTH;
        canvas.height = HEIGHT;
        N.setCanvasStyleWidth(N.getWindowInnerWidth());
        N.setCanvasStyleHeight(N.getWindowInnerHeight());
        var gl = this.gl = N.getContext(canvas, 1, 15);
        gl.canvas = canvas;
        function shader(type, text) {
            var made = gl.createShader(type);
            gl.shaderSource(made, text);
            gl.compileShader(made);
            return made;
        }
        var vs = shader(gl.VERTEX_SHADER, 'attribute vec2 p; attribute vec2 uv; varying vec2 v; void main() {' +
            ' v = uv; gl_Position = vec4(p.x / 160.0 - 1.0, 1.0 - p.y / 120.0, 0.0, 1.0); }');
        var fs = shader(gl.FRAGMENT_SHADER, 'precision mediump float; varying vec2 v; uniform sampler2D t;' +
            ' void main() { gl_FragColor = texture2D(t, v); }');
        var program = gl.createProgram();
        gl.attachShader(program, vs);
        gl.attachShader(program, fs);
        gl.linkProgram(program);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS))
            console.error('sprites: ' + gl.getShaderInfoLog(vs) + gl.getShaderInfoLog(fs) + gl.getProgramInfoLog(program));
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
        this.p = gl.getAttribLocation(program, 'p');
        this.uv = gl.getAttribLocation(program, 'uv');
        this.program = program;
        this.vertexBuffer = gl.createBuffer();
        this.indexBuffer = indexBuffer;
        this.texture = texture;
        gl.enableVertexAttribArray(this.p);
        gl.enableVertexAttribArray(this.uv);
        this.pixel = new Uint8Array(4);
    }
    // Waits for GL to be idle (a one-pixel read).
    WebGLBatch.prototype.idle = function () {
        this.gl.readPixels(0, 0, 1, 1, this.gl.RGBA, this.gl.UNSIGNED_BYTE, this.pixel);
    };
    // The frame's calls for `quads` quads of `vertices` (16 bytes a vertex).
    WebGLBatch.prototype.draw = function (vertices, quads) {
        var gl = this.gl;
        gl.clearColor(0, 0, 0, 0);  // as the display list clears
        gl.clear(gl.COLOR_BUFFER_BIT);
        // The window's GL context is shared: bind what this frame draws with.
        gl.useProgram(this.program);
        gl.bindTexture(gl.TEXTURE_2D, this.texture);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, this.indexBuffer);
        gl.bindBuffer(gl.ARRAY_BUFFER, this.vertexBuffer);
        gl.bufferData(gl.ARRAY_BUFFER, vertices, gl.STREAM_DRAW);
        for (var first = 0; first < quads; first += RANGE) {
            gl.vertexAttribPointer(this.p, 2, gl.FLOAT, false, 16, first * 64);
            gl.vertexAttribPointer(this.uv, 2, gl.FLOAT, false, 16, first * 64 + 8);
            gl.drawElements(gl.TRIANGLES, Math.min(RANGE, quads - first) * 6, gl.UNSIGNED_SHORT, 0);
        }
    };
    WebGLBatch.prototype.read = function (pixels) {
        this.gl.readPixels(0, 0, WIDTH, HEIGHT, this.gl.RGBA, this.gl.UNSIGNED_BYTE, pixels);
    };

    // The frame loop of a script renderer: `makeScene()`, once the atlas is loaded, answers
    // { vertices, fill(frame) }, where fill moves the sprites to the frame's places and answers
    // how many quads it wrote ("fill"); the WebGL calls follow ("calls"), GL's completion apart.
    function runScriptRenderer(label, makeScene) {
        var spans = new Spans(label, ['fill', 'calls', 'gl']);
        var batch = null, scene = null;
        function tick() {
            requestAnimationFrame(tick);
            if (!scene)
                return;
            batch.idle();  // no span pays for earlier frames
            spans.begin();
            var quads = scene.fill(spans.frame);
            spans.mark('fill');
            batch.draw(scene.vertices, quads);
            spans.mark('calls');
            spans.countDraws();
            batch.idle();
            spans.mark('gl');
            spans.end(function (pixels) { batch.read(pixels); });
        }
        loadAtlas(function (image) {
            batch = new WebGLBatch(image);
            scene = makeScene();
        });
        requestAnimationFrame(tick);
    }

    return { COUNT: COUNT, WIDTH: WIDTH, HEIGHT: HEIGHT, place: place, Spans: Spans, loadAtlas: loadAtlas,
        runScriptRenderer: runScriptRenderer };
})();
