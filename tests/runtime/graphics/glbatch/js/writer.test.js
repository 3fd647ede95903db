// The glbatch writer inside the running game (velmo --option nativeGLBatch=true): what it writes
// into the word buffer, when it flushes, and what the executor makes of it, read back as pixels.
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var G = N.glbatchForTests;
    var CAPACITY = 80000;

    T.test('batch mode is on', function () {
        T.eq(N.nativeGLBatch, true);
        T.ok(G && G.batch, 'the writer is installed');
    });

    // Records every flush as the words it hands over.
    function recordFlushes(body) {
        var flushes = [];
        var original = G.batch.nativeFlushCmd;
        G.batch.nativeFlushCmd = function (buffer, count) {
            flushes.push(Array.prototype.slice.call(G.words.subarray(0, count)));
            return original.call(this, buffer, count);
        };
        try {
            body(flushes);
        } finally {
            delete G.batch.nativeFlushCmd;
        }
        return flushes;
    }
    function webgl(main, size) {
        var canvas = N.createCanvas(!!main);
        canvas.width = canvas.height = size || 8;
        return canvas.getContext('webgl');
    }
    function canvas2d() {
        var canvas = N.createCanvas(false);
        canvas.width = canvas.height = 8;
        return canvas.getContext('2d');
    }

    var gl = webgl(true, 16);
    var other = webgl(false);

    T.test('contexts carry their batch ids', function () {
        T.eq(typeof gl.nid, 'number');
        T.ok(gl.nid !== other.nid, 'one id per context');
        T.eq(G.batch.getContextBatchId(G.nativeOf(gl)), gl.nid,
            'a second request answers the same id');
    });

    // The object scripts get is plain, and still reads as the class; what reaches the native
    // (queries, attributes) runs on the context's native.
    T.test('a WebGL context is a plain object on the class prototype', function () {
        var W = N.WebGLRenderingContext;
        T.ok(G.nativeOf(gl) !== gl && G.nativeOf(gl) instanceof W, 'a native stands behind it');
        T.ok(gl instanceof W, 'instanceof');
        T.eq(Object.getPrototypeOf(gl), W.prototype);
        T.eq(Object.prototype.toString.call(gl), '[object WebGLRenderingContext]');
        T.eq(gl.canvas.getContext('webgl'), gl, 'getContext answers the same object');
        T.eq(gl.drawingBufferWidth, 16);
        T.eq(gl.getError(), gl.NO_ERROR);
        T.eq(gl.getContextAttributes().alpha, true);
        T.ok(gl.isContextLost() === false);
    });

    T.test('an idle frame flushes once with count 0', function () {
        G.flush();
        var flushes = recordFlushes(function () { T.advance(1); });
        T.same(flushes, [[]]);
    });

    T.test('alternating contexts select each change of context once', function () {
        G.flush();
        var flushes = recordFlushes(function () {
            gl.clear(gl.COLOR_BUFFER_BIT);
            gl.clear(gl.DEPTH_BUFFER_BIT);
            other.clear(gl.COLOR_BUFFER_BIT);
            gl.clear(gl.COLOR_BUFFER_BIT);
            G.flush();
        });
        T.same(flushes, [[4001, gl.nid, 12, 0x4000, 12, 0x100, 4001, other.nid, 12, 0x4000,
            4001, gl.nid, 12, 0x4000]]);
    });

    T.test('a command that does not fit flushes first and starts the next buffer', function () {
        G.flush();
        var flushes = recordFlushes(function () {
            gl.blendFunc(gl.ONE, gl.ZERO);  // 2 + 3 words
            for (var i = 0; i < 39995; i++)
                gl.disable(gl.DITHER);
            T.eq(G.state.count, 79995);
            gl.vertexAttrib4f(1, 1, 2, 3, 4);
            G.flush();
        });
        T.eq(flushes.length, 2);
        T.eq(flushes[0].length, 79995);
        T.same(flushes[1], [86, 1, 1, 2, 3, 4].map(function (v, k) {
            return k < 2 ? v : new Uint32Array(new Float32Array([v]).buffer)[0];
        }));
    });

    T.test('batch objects come 50 at a time, from the end of the group', function () {
        var groups = 0;
        var original = G.batch.nativeCreateBatchObj;
        G.batch.nativeCreateBatchObj = function (n) {
            groups++;
            T.eq(n, 50);
            return original.call(this, n);
        };
        try {
            G.state.pool = [];
            var made = [];
            for (var i = 0; i < 51; i++)
                made.push(gl.createTexture());
            T.eq(groups, 2, 'the 51st create refills the pool');
            T.ok(made[0].batchId > made[1].batchId, 'handed out from the end');
            T.eq(typeof made[0].batchObject, 'object');
        } finally {
            delete G.batch.nativeCreateBatchObj;
        }
        var values = G.batch.nativeCreateBatchObj(3);
        T.eq(values.length, 6);
        T.ok(values[1] < values[3] && values[3] < values[5], 'ids increase');
        T.ok(typeof values[0] === 'object' && values[0] !== null, 'objects, then their ids');
        T.same(G.batch.nativeCreateBatchObj(0), []);
        T.thrown(function () { new N.BatchObject(); }, 'BatchObject is no constructor');
    });

    function program(fragment) {
        function shader(type, text) {
            var s = gl.createShader(type);
            gl.shaderSource(s, text);
            gl.compileShader(s);
            T.eq(gl.getShaderParameter(s, gl.COMPILE_STATUS), true, gl.getShaderInfoLog(s));
            return s;
        }
        var p = gl.createProgram();
        gl.attachShader(p, shader(gl.VERTEX_SHADER,
            'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }'));
        gl.attachShader(p, shader(gl.FRAGMENT_SHADER, fragment));
        gl.bindAttribLocation(p, 0, 'p');
        gl.linkProgram(p);
        T.eq(gl.getProgramParameter(p, gl.LINK_STATUS), true, gl.getProgramInfoLog(p));
        return p;
    }
    function square() {
        var buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]),
            gl.STATIC_DRAW);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        gl.enableVertexAttribArray(0);
        return buffer;
    }
    function centrePixel() {
        var out = new Uint8Array(4);
        gl.readPixels(8, 8, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
        return Array.prototype.slice.call(out);
    }

    T.test('uniforms: locations, null, short and long arrays', function () {
        var p = program('precision mediump float; uniform vec4 v[4]; uniform mat4 m;' +
            ' void main() { gl_FragColor = v[3] + m[0]; }');
        gl.useProgram(p);
        T.eq(gl.getUniformLocation(p, 'missing'), null);
        T.eq(gl.getUniformLocation(null, 'v'), null);
        var v = gl.getUniformLocation(p, 'v');
        var m = gl.getUniformLocation(p, 'm');
        T.eq(typeof v.id, 'number');
        var error = T.thrown(function () { gl.uniform1f(null, 1); }, 'a null location');
        T.ok(error instanceof TypeError, "the script's own TypeError");

        gl.uniform4f(v, 0, 0, 1, 1);  // selects the context
        var before = G.state.count;
        gl.uniformMatrix4fv(m, false, [1, 2, 3, 4, 5, 6, 7, 8, 9]);
        T.eq(G.state.count, before, 'a 9-element matrix writes nothing');

        // Four vectors at once reach all four vec4.
        square();
        gl.uniform4fv(v, new Float32Array([1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1]));
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        T.same(centrePixel(), [0, 255, 0, 255]);
        gl.uniform4fv(v, [0, 0, 1, 1]);  // one vector: only v[0]
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        T.same(centrePixel(), [0, 255, 0, 255]);
    });

    T.test('uploads flush after a draw and bind natively otherwise', function () {
        var p = program('precision mediump float; void main() { gl_FragColor = vec4(1.0); }');
        gl.useProgram(p);
        var buffer = square();
        var binds = 0;
        var original = G.batch.bindBuffer;
        G.batch.bindBuffer = function () {
            binds++;
            return original.apply(this, arguments);
        };
        try {
            var flushes = recordFlushes(function () {
                gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
                gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]),
                    gl.STATIC_DRAW);
                T.eq(binds, 0, 'the first upload flushes');
                gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
                gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]),
                    gl.STATIC_DRAW);
                T.eq(binds, 1, 'the second binds natively');
            });
            T.eq(flushes.length, 1);
        } finally {
            delete G.batch.bindBuffer;
        }
        T.eq(gl.getError(), gl.NO_ERROR);
    });

    T.test('queries answer through batch objects', function () {
        var texture = gl.createTexture();
        var p = gl.createProgram();
        T.eq(gl.isProgram(texture), false, 'a texture is no program');
        T.eq(gl.isTexture(null), false);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        T.eq(gl.isTexture(texture), true);
        T.eq(gl.isProgram(p), true);
        T.eq(gl.getShaderSource(null), null);
        T.eq(G.batch.getShaderSource(texture.batchObject), '');
        T.eq(G.batch.getAttachedShaders(p.batchObject), undefined);
    });

    T.test('2D: line widths, strings and images', function () {
        var ctx = canvas2d();
        ctx.fillRect(0, 0, 1, 1);  // selects the context
        var at = G.state.count;
        ctx.lineWidth = 0.5;
        T.same([G.words[at], G.floats[at + 1]], [3030, 0.5], 'lineWidth 0.5 stays 0.5');

        var cases = [
            ['abc', 1], ['abcd', 2], ['\u00e9', 1], ['\u20ac\u20ac', 2],
            ['\ud83d\ude00', 2], ['a\ud800b', 1], ['ab\u0000cdefgh', 1],
        ];
        cases.forEach(function (c) {
            var start = G.state.count;
            ctx.fillText(c[0], 1, 2);
            T.eq(G.state.count - start, 3 + c[1], JSON.stringify(c[0]));
        });
        // The lone surrogate is dropped: "ab" and the NUL.
        var start = G.state.count;
        ctx.fillText('a\ud800b', 0, 0);
        T.same(Array.prototype.slice.call(new Uint8Array(G.words.buffer, (start + 3) * 4, 3)),
            [0x61, 0x62, 0]);

        start = G.state.count;
        ctx.nativeDrawImage({ imageId: 77 }, 1, 2, 3, 4);
        T.eq(G.state.count - start, 7, 'drawImage n 5');
        T.same([G.words[start], G.words[start + 1], G.words[start + 2]], [3027, 5, 77]);
        G.flush();
    });

    T.test('a text longer than the whole buffer goes to the native', function () {
        var ctx = canvas2d();
        var text = new Array(CAPACITY * 4 + 10).join('x');
        var flushes = recordFlushes(function () {
            ctx.fillText(text, 0, 0);
            ctx.nativeSetFontPath(text);
        });
        flushes.forEach(function (words) { T.ok(words.length <= CAPACITY, 'within the buffer'); });
        T.eq(G.state.count, 0);
    });

    // GL refuses a name that starts with "gl_" (INVALID_OPERATION): that error shows the bind
    // reached GL with the whole name.
    T.test('an attribute name longer than the whole buffer is bound after a flush', function () {
        var name = 'gl_' + new Array(CAPACITY * 4 + 10).join('x');
        var p = gl.createProgram();
        gl.getError();
        gl.clear(gl.COLOR_BUFFER_BIT);
        var streams = [];
        var original = G.batch.nativeFlushCmd;
        G.batch.nativeFlushCmd = function (buffer, count) {
            var words = buffer instanceof ArrayBuffer ? new Uint32Array(buffer) : buffer;
            streams.push({ own: words.buffer !== G.words.buffer, count: count,
                head: Array.prototype.slice.call(words.subarray(0, 5)) });
            return original.call(this, buffer, count);
        };
        try {
            gl.bindAttribLocation(p, 3, name);
        } finally {
            delete G.batch.nativeFlushCmd;
        }
        T.eq(streams.length, 2, 'the waiting commands, then the bind alone');
        T.eq(streams[0].own, false);
        T.ok(streams[0].count > 0, 'the clear went first');
        T.eq(streams[1].own, true);
        T.same(streams[1].head, [4001, gl.nid, 98, p.batchId, 3]);
        T.eq(streams[1].count, 5 + ((name.length + 4) >>> 2));
        T.eq(G.state.count, 0);
        T.eq(gl.getError(), gl.INVALID_OPERATION, 'GL saw the name');
        gl.bindAttribLocation(p, 3, 'gl_short');
        T.eq(gl.getError(), gl.INVALID_OPERATION, 'as it sees a short one');
    });

    // Two timers of one frame are two turns: what the first recorded has reached the context as
    // its turn ended, before the runtime clears or presents the window (a page drawing while its
    // script loads, then idling, keeps its whole picture).
    T.test('a turn\'s commands reach the context as the turn ends', function* () {
        var seen = [];
        setTimeout(function () {
            gl.clearColor(0, 0, 1, 1);
            gl.clear(gl.COLOR_BUFFER_BIT);
            seen.push(G.state.count);
        }, 0);
        setTimeout(function () { seen.push(G.state.count); }, 0);
        yield T.until(function () { return seen.length === 2; }, 'both timers');
        T.ok(seen[0] > 0, 'the clear was recorded, not sent, while its turn ran');
        T.eq(seen[1], 0, 'the next turn found nothing waiting');
    });

    T.finish();
})();
