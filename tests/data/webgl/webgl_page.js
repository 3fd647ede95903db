// A page script drawing with WebGL through the runtime's bindings: the main canvas fills the
// window, and every frame draws a triangle textured with a 2 x 2 picture over a dark grey clear.
// It checks what it can see from script and reports "N passed, N failed" on the console.
(function () {
    var passed = 0, failed = 0;
    function check(what, ok) {
        if (ok) passed++;
        else { failed++; console.log('FAIL ' + what); }
    }

    var width = velmo_native.getWindowInnerWidth(), height = velmo_native.getWindowInnerHeight();
    var canvas = velmo_native.createCanvas(true);
    canvas.width = width * velmo_native.getDevicePixelRatio();
    canvas.height = height * velmo_native.getDevicePixelRatio();
    velmo_native.setCanvasStyleWidth(width);
    velmo_native.setCanvasStyleHeight(height);
    var gl = velmo_native.getContext(canvas, 1, 15);
    gl.canvas = canvas;

    check('a WebGL context', gl instanceof Object && typeof gl.drawArrays === 'function');
    check('the same context again', velmo_native.getContext(canvas, 1, 15) === gl);
    check('no 2d context beside it', velmo_native.getContext(canvas, 0, 0) === undefined);
    check('constants', gl.TEXTURE_2D === 3553 && gl.TEXTURE31 === 34015);
    check('window class', window.WebGLRenderingContext === velmo_native.WebGLRenderingContext);
    check('drawing buffer', gl.drawingBufferWidth === canvas.width);
    check('attributes', gl.getContextAttributes().stencil === true);
    check('version', /^WebGL 1\.0 \(OpenGL ES 2\.0/.test(gl.getParameter(gl.VERSION)));

    function shader(type, text) {
        var s = gl.createShader(type);
        gl.shaderSource(s, text);
        gl.compileShader(s);
        check('compiled', gl.getShaderParameter(s, gl.COMPILE_STATUS) === true);
        return s;
    }
    var program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec2 a_position; attribute vec2 a_coord; varying vec2 v_coord;' +
        'void main() { v_coord = a_coord; gl_Position = vec4(a_position, 0.0, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision mediump float; uniform sampler2D u_texture; varying vec2 v_coord;' +
        'void main() { gl_FragColor = texture2D(u_texture, v_coord); }'));
    gl.linkProgram(program);
    check('linked', gl.getProgramParameter(program, gl.LINK_STATUS) === true);

    var buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER,
        new Float32Array([-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1]), gl.STATIC_DRAW);
    var texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE,
        new Uint8Array([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255]));
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    check('no GL error while setting up', gl.getError() === gl.NO_ERROR);

    var frames = 0;
    function frame() {
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.clearColor(0.25, 0.25, 0.25, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.useProgram(program);
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        var position = gl.getAttribLocation(program, 'a_position');
        var coord = gl.getAttribLocation(program, 'a_coord');
        gl.enableVertexAttribArray(position);
        gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 16, 0);
        gl.enableVertexAttribArray(coord);
        gl.vertexAttribPointer(coord, 2, gl.FLOAT, false, 16, 8);
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.uniform1i(gl.getUniformLocation(program, 'u_texture'), 0);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        if (++frames === 2) {
            var pixel = new Uint8Array(4);
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
            check('the bottom-left pixel is red', pixel[0] === 255 && pixel[1] === 0 && pixel[3] === 255);
            var small = new Uint8Array(3);
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, small);
            check('a too small array is left alone', small[0] === 0);
            console.log(passed + ' passed, ' + failed + ' failed');
        }
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
})();
