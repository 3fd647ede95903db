// Scenes a frame from script on a 256 x 256 canvas, so that the calls, not the fill, take the
// time; each frame ended by a one-pixel read-back (which runs what is batched and waits for GL):
// - SPRITES: 2,000 sprites of six WebGL calls each (bindTexture, four uniforms, drawElements),
//   each sprite with the next of four textures;
// - SPRITES_NAMES: the same calls with the methods and constants read once, without the
//   property reads on the context object (a native object in direct mode, where each read
//   costs tens of ns; a plain object in batch mode);
// - SPRITES_ONE_TEXTURE: the same calls with one texture for all sprites: a software driver
//   copies its whole draw state for every draw whose texture changed, which this leaves out;
// - STATE: 2,000 sprites of ten state calls each (bindTexture, four uniforms, enable, disable,
//   blendFunc, activeTexture, depthMask) drawn 32 to a draw, as engines that set state for
//   every sprite and batch the geometry issue them: there the binding's cost per call counts;
// - CACHED: the STATE scene with the methods and constants read once.
// Prints wall ms per frame of each scene and the mode, and the part of it spent in the frame's
// final read-back ("end": in batch mode the frame's commands run there). bench_glbatch runs it
// in both modes, side by side:
//   velmo --headless --real-clock --mode 0 --option nativeGLBatch=true|false
//         --js-test tests/runtime/engine/builtin/lib/testing.js
//         --js-test bench/runtime/graphics/glbatch/sprites.bench.js
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var SPRITES = 2000;
    var canvas = N.createCanvas(false);
    canvas.width = canvas.height = 256;
    var gl = canvas.getContext('webgl');

    function shader(type, text) {
        var s = gl.createShader(type);
        gl.shaderSource(s, text);
        gl.compileShader(s);
        return s;
    }
    var program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec2 p; uniform vec2 at; uniform float size; varying vec2 t;' +
        ' void main() { t = p; gl_Position = vec4((at + p * size) / 128.0 - 1.0, 0.0, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision mediump float; varying vec2 t; uniform sampler2D s; uniform vec4 tint;' +
        ' uniform float alpha; void main() { gl_FragColor = texture2D(s, t) * tint * alpha; }'));
    gl.bindAttribLocation(program, 0, 'p');
    gl.linkProgram(program);
    gl.useProgram(program);
    var at = gl.getUniformLocation(program, 'at');
    var size = gl.getUniformLocation(program, 'size');
    var tint = gl.getUniformLocation(program, 'tint');
    var alpha = gl.getUniformLocation(program, 'alpha');

    var quad = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, quad);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.enableVertexAttribArray(0);
    var indices = gl.createBuffer();
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indices);
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2, 2, 1, 3]), gl.STATIC_DRAW);

    var textures = [];
    for (var k = 0; k < 4; k++) {
        var texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        var pixels = new Uint8Array(8 * 8 * 4);
        for (var i = 0; i < pixels.length; i++)
            pixels[i] = (i * (k + 3)) & 255;
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 8, 8, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        textures.push(texture);
    }
    var places = [];
    var seed = 777;
    for (i = 0; i < SPRITES * 2; i++) {
        seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
        places.push((seed >>> 8) / (1 << 24) * 252);
    }
    var pixel = new Uint8Array(4);
    // The frame's end: a one-pixel read-back, which in batch mode first runs the frame's
    // commands. Its time is kept apart: in batch mode it is the executor's and the driver's work,
    // which no script writer can make shorter.
    var endMs = 0;
    function endFrame() {
        var start = N.performanceNow();
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        endMs += N.performanceNow() - start;
    }
    // A sprite's texture (the next of four, or with a mask of 0 the first) and its four uniforms.
    function spriteState(s, textureMask) {
        gl.bindTexture(gl.TEXTURE_2D, textures[s & textureMask]);
        gl.uniform2f(at, places[s * 2], places[s * 2 + 1]);
        gl.uniform1f(size, 4);
        gl.uniform4f(tint, 1, 0.5, 0.25, 1);
        gl.uniform1f(alpha, 0.75);
    }

    function spritesFrame(textureMask) {
        gl.clear(gl.COLOR_BUFFER_BIT);
        for (var s = 0; s < SPRITES; s++) {
            spriteState(s, textureMask);
            gl.drawElements(gl.TRIANGLES, 6, gl.UNSIGNED_SHORT, 0);
        }
        endFrame();
    }

    function stateFrame() {
        gl.clear(gl.COLOR_BUFFER_BIT);
        for (var s = 0; s < SPRITES; s++) {
            spriteState(s, 3);
            gl.enable(gl.BLEND);
            gl.disable(gl.DEPTH_TEST);
            gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
            gl.activeTexture(gl.TEXTURE0);
            gl.depthMask(false);
            if ((s & 31) === 31)
                gl.drawElements(gl.TRIANGLES, 6, gl.UNSIGNED_SHORT, 0);
        }
        endFrame();
    }

    // The sprites and state scenes with every method and constant read once: the lookups on the
    // context object are gone, and what is left is what a call costs through the bindings or the
    // batch.
    var P = Object.getPrototypeOf(gl);
    var bindTexture = P.bindTexture, uniform1f = P.uniform1f, uniform2f = P.uniform2f,
        uniform4f = P.uniform4f, enable = P.enable, disable = P.disable, blendFunc = P.blendFunc,
        activeTexture = P.activeTexture, depthMask = P.depthMask, clear = P.clear,
        drawElements = P.drawElements;
    var TEXTURE_2D = gl.TEXTURE_2D, BLEND = gl.BLEND, DEPTH_TEST = gl.DEPTH_TEST, ONE = gl.ONE,
        ONE_MINUS_SRC_ALPHA = gl.ONE_MINUS_SRC_ALPHA, TEXTURE0 = gl.TEXTURE0,
        COLOR_BUFFER_BIT = gl.COLOR_BUFFER_BIT, TRIANGLES = gl.TRIANGLES,
        UNSIGNED_SHORT = gl.UNSIGNED_SHORT;
    function cachedSpriteState(s) {
        bindTexture.call(gl, TEXTURE_2D, textures[s & 3]);
        uniform2f.call(gl, at, places[s * 2], places[s * 2 + 1]);
        uniform1f.call(gl, size, 4);
        uniform4f.call(gl, tint, 1, 0.5, 0.25, 1);
        uniform1f.call(gl, alpha, 0.75);
    }

    function cachedSpritesFrame() {
        clear.call(gl, COLOR_BUFFER_BIT);
        for (var s = 0; s < SPRITES; s++) {
            cachedSpriteState(s);
            drawElements.call(gl, TRIANGLES, 6, UNSIGNED_SHORT, 0);
        }
        endFrame();
    }

    function cachedStateFrame() {
        clear.call(gl, COLOR_BUFFER_BIT);
        for (var s = 0; s < SPRITES; s++) {
            cachedSpriteState(s);
            enable.call(gl, BLEND);
            disable.call(gl, DEPTH_TEST);
            blendFunc.call(gl, ONE, ONE_MINUS_SRC_ALPHA);
            activeTexture.call(gl, TEXTURE0);
            depthMask.call(gl, false);
            if ((s & 31) === 31)
                drawElements.call(gl, TRIANGLES, 6, UNSIGNED_SHORT, 0);
        }
        endFrame();
    }

    function measure(name, draw) {
        draw();
        T.eq(gl.getError(), gl.NO_ERROR);
        var best = Infinity, bestEnd = 0;
        for (var round = 0; round < 5; round++) {
            var frames = 10;
            endMs = 0;
            var start = N.performanceNow();
            for (var f = 0; f < frames; f++)
                draw();
            var ms = (N.performanceNow() - start) / frames;
            if (ms < best) {
                best = ms;
                bestEnd = endMs / frames;
            }
        }
        VelmoTestHost.print(name + ' ' + (N.nativeGLBatch === true ? 'batch' : 'direct') + ' ' +
            best.toFixed(3) + ' end ' + bestEnd.toFixed(3));
    }

    T.test('sprites from script', function () {
        measure('SPRITES', function () { spritesFrame(3); });
    });
    T.test('sprites, names read once', function () {
        measure('SPRITES_NAMES', cachedSpritesFrame);
    });
    T.test('sprites of one texture', function () {
        measure('SPRITES_ONE_TEXTURE', function () { spritesFrame(0); });
    });
    T.test('state calls from script', function () { measure('STATE', stateFrame); });
    T.test('state calls, names read once', function () { measure('CACHED', cachedStateFrame); });
    T.finish();
})();
