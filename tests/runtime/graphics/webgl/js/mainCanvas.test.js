// A mini-game's main canvas as the native API makes it (velmo_native.createCanvas(true), what the
// adapter's wx.createCanvas calls first): a WebGL context made on it at once has the window's size
// in its drawing buffer and its viewport, and draws over the whole of it (run at scale 2, where the
// window's pixels are twice its size).
(function () {
    var T = VelmoTest;

    T.test('the main canvas draws a whole-window triangle from its first frame', function () {
        var width = velmo_native.getWindowInnerWidth();
        var height = velmo_native.getWindowInnerHeight();
        T.ok(width > 0 && height > 0, 'a window');
        var canvas = velmo_native.createCanvas(true);
        T.same([canvas.width, canvas.height], [width, height], 'the canvas');
        var gl = canvas.getContext('webgl');
        T.same([gl.drawingBufferWidth, gl.drawingBufferHeight], [width, height], 'the drawing buffer');
        T.same(Array.prototype.slice.call(gl.getParameter(gl.VIEWPORT)), [0, 0, width, height], 'the viewport');
        T.same(Array.prototype.slice.call(gl.getParameter(gl.SCISSOR_BOX)), [0, 0, width, height], 'the scissor box');

        function shader(type, text) {
            var made = gl.createShader(type);
            gl.shaderSource(made, text);
            gl.compileShader(made);
            return made;
        }
        var program = gl.createProgram();
        gl.attachShader(program, shader(gl.VERTEX_SHADER, 'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }'));
        gl.attachShader(program, shader(gl.FRAGMENT_SHADER, 'precision mediump float; void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }'));
        gl.linkProgram(program);
        gl.useProgram(program);
        gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        gl.clearColor(0, 0, 1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        var corners = [[0, 0], [width - 1, 0], [0, height - 1], [width - 1, height - 1]];
        corners.forEach(function (at) {
            var out = new Uint8Array(4);
            gl.readPixels(at[0], at[1], 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
            T.same(Array.prototype.slice.call(out), [255, 128, 0, 255], 'the corner at ' + at);
        });
        T.advance(1);
        T.same(Array.prototype.slice.call(gl.getParameter(gl.VIEWPORT)), [0, 0, width, height], 'the viewport a frame later');
    });

    T.test('a context asked of the native API has the canvas\'s drawing buffer', function () {
        var canvas = velmo_native.createCanvas(true);
        var gl = velmo_native.getContext(canvas, 1, 0);
        T.eq(gl.canvas, canvas);
        T.same([gl.drawingBufferWidth, gl.drawingBufferHeight], [canvas.width, canvas.height]);
        T.ok(canvas.width > 0, 'the window\'s size');
    });

    T.finish();
})();
