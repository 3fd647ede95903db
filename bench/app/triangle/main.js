// The launch benchmarks' game: a triangle with red, green and blue corners spinning over a dark
// blue ground, drawn with WebGL through the runtime's bindings, one frame per
// requestAnimationFrame; the least a game does to be "running". A tap on the screen reverses the
// spin. Its page (index.html) loads it.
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
            console.error('triangle: ' + gl.getShaderInfoLog(s));
        return s;
    }
    var program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec2 a_position; attribute vec3 a_color; uniform vec2 u_turn; uniform vec2 u_scale;' +
        'varying vec3 v_color;' +
        'void main() {' +
        '  vec2 p = vec2(a_position.x * u_turn.x - a_position.y * u_turn.y,' +
        '                a_position.x * u_turn.y + a_position.y * u_turn.x);' +
        '  v_color = a_color; gl_Position = vec4(p * u_scale, 0.0, 1.0);' +
        '}'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision mediump float; varying vec3 v_color;' +
        'void main() { gl_FragColor = vec4(v_color, 1.0); }'));
    gl.linkProgram(program);

    // x, y, r, g, b: an equilateral triangle around the centre.
    var buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([
        0, 0.8, 1, 0.2, 0.2,
        -0.69, -0.4, 0.2, 1, 0.3,
        0.69, -0.4, 0.25, 0.45, 1,
    ]), gl.STATIC_DRAW);
    var position = gl.getAttribLocation(program, 'a_position');
    var color = gl.getAttribLocation(program, 'a_color');
    var turn = gl.getUniformLocation(program, 'u_turn');
    var scale = gl.getUniformLocation(program, 'u_scale');

    // Radians a millisecond, and the direction a tap reverses.
    var speed = 0.0012, direction = 1, angle = 0, last = -1;
    canvas.addEventListener('touchstart', function () { direction = -direction; });

    function frame(ms) {
        if (last >= 0)
            angle += (ms - last) * speed * direction;
        last = ms;
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.clearColor(0.05, 0.1, 0.3, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.useProgram(program);
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.enableVertexAttribArray(position);
        gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 20, 0);
        gl.enableVertexAttribArray(color);
        gl.vertexAttribPointer(color, 3, gl.FLOAT, false, 20, 8);
        gl.uniform2f(turn, Math.cos(angle), Math.sin(angle));
        // Square pixels whatever the canvas's shape.
        var aspect = canvas.width / canvas.height;
        gl.uniform2f(scale, aspect > 1 ? 1 / aspect : 1, aspect > 1 ? 1 : aspect);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
})();
