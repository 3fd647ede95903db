// WebGL draws a page script cannot turn into reads of the process's memory: an offset with no
// buffer behind it, an element draw with no element buffer, a deleted buffer still read by an
// enabled attribute, and vertices or indices past the end of their buffers. Each is refused
// with INVALID_OPERATION for getError and the run goes on (before, each ended the process with
// a segmentation fault).
(function () {
    var T = VelmoTest;
    var gl = T.windowWebGL(16);

    function shader(type, text) {
        var s = gl.createShader(type);
        gl.shaderSource(s, text);
        gl.compileShader(s);
        return s;
    }
    var program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision mediump float; void main() { gl_FragColor = vec4(1.0); }'));
    gl.bindAttribLocation(program, 0, 'p');
    gl.linkProgram(program);
    gl.useProgram(program);

    // A buffer of three vertices, read by attribute 0.
    function triangle() {
        var buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1]), gl.STATIC_DRAW);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        gl.enableVertexAttribArray(0);
        return buffer;
    }
    function refused(what) {
        T.eq(gl.getError(), gl.INVALID_OPERATION, what);
        T.eq(gl.getError(), gl.NO_ERROR, what + ': answered once');
    }

    T.test('drawElements with no element array buffer bound', function () {
        triangle();
        gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 1 << 20);
        refused('drawElements');
    });

    T.test('vertexAttribPointer with no array buffer bound, then a draw', function () {
        var fresh = velmo_native.getContext(velmo_native.createCanvas(false), 1, 15);
        fresh.useProgram(program);  // a program of the same share group
        fresh.enableVertexAttribArray(0);
        fresh.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 4096 * 1024 * 64);
        T.eq(fresh.getError(), gl.INVALID_OPERATION, 'the pointer');
        fresh.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        T.eq(fresh.getError(), gl.NO_ERROR, 'offset 0 with no buffer is allowed');
        fresh.drawArrays(gl.TRIANGLES, 0, 3);
        T.eq(fresh.getError(), gl.INVALID_OPERATION, 'the draw');
    });

    T.test('a deleted buffer still enabled on an attribute, then a draw', function () {
        var buffer = triangle();
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        T.eq(gl.getError(), gl.NO_ERROR, 'drawn while the buffer lives');
        gl.deleteBuffer(buffer);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        refused('drawArrays');
    });

    T.test('vertices and indices past the end of their buffers', function () {
        triangle();
        gl.drawArrays(gl.TRIANGLES, 0, 3 + (1 << 20));
        refused('drawArrays');
        var elements = gl.createBuffer();
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, elements);
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2, 60000]), gl.STATIC_DRAW);
        gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0);
        T.eq(gl.getError(), gl.NO_ERROR, 'indices 0 to 2');
        gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 2);
        refused('index 60000');
        gl.drawElements(gl.TRIANGLES, 30, gl.UNSIGNED_SHORT, 0);
        refused('indices past the element buffer');
    });

    T.finish();
})();
