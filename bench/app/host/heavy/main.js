// desktop_pacing_bench's heavy WebGL page: every frame covers the whole canvas four times over
// with blended layers whose colour is worked out per pixel (a few waves of sines), and draws 200
// small blended quads over them: a frame whose cost is the rasteriser's, growing with the
// canvas's pixels, where the sample's is mostly the frame's fixed work.
(function () {
    var width = window.innerWidth, height = window.innerHeight, ratio = window.devicePixelRatio;
    var canvas = velmo_native.createCanvas(true);
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    velmo_native.setCanvasStyleWidth(width);
    velmo_native.setCanvasStyleHeight(height);
    var gl = velmo_native.getContext(canvas, 1, 15);
    gl.canvas = canvas;

    function shader(type, text) {
        var s = gl.createShader(type);
        gl.shaderSource(s, text);
        gl.compileShader(s);
        if (!gl.getShaderParameter(s, gl.COMPILE_STATUS))
            console.error('heavy: ' + gl.getShaderInfoLog(s));
        return s;
    }
    var program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec2 a_corner; uniform vec4 u_place; varying vec2 v_at;' +
        'void main() { v_at = a_corner; gl_Position = vec4(u_place.xy + a_corner * u_place.zw, 0.0, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision mediump float; uniform float u_phase; varying vec2 v_at;' +
        'void main() {' +
        '  float r = sin(v_at.x * 9.0 + u_phase) * 0.5 + 0.5;' +
        '  float g = sin(v_at.y * 7.0 - u_phase * 1.3) * 0.5 + 0.5;' +
        '  float b = sin((v_at.x + v_at.y) * 5.0 + u_phase * 0.7) * 0.5 + 0.5;' +
        '  gl_FragColor = vec4(r, g, b, 0.35);' +
        '}'));
    gl.linkProgram(program);
    var buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    var corner = gl.getAttribLocation(program, 'a_corner');
    var place = gl.getUniformLocation(program, 'u_place');
    var phase = gl.getUniformLocation(program, 'u_phase');

    var frameNumber = 0;
    function frame() {
        frameNumber++;
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.clearColor(0.05, 0.05, 0.1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.useProgram(program);
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.enableVertexAttribArray(corner);
        gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
        for (var layer = 0; layer < 4; layer++) {
            gl.uniform4f(place, -1, -1, 2, 2);
            gl.uniform1f(phase, frameNumber * 0.05 + layer);
            gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        }
        for (var k = 0; k < 200; k++) {
            var t = frameNumber * 0.02 + k * 0.37;
            gl.uniform4f(place, Math.cos(t) * 0.8 - 0.05, Math.sin(t * 1.3) * 0.8 - 0.05, 0.1, 0.1);
            gl.uniform1f(phase, t);
            gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        }
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
})();
