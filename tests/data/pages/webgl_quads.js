// What the WebGL pages that draw flat quads share: a program of one colour and a function that
// draws a quad between two corners in clip space, (x0, y0) to (x1, y1), in the colour r, g, b.
function quadDrawer(gl) {
    function shader(type, text) {
        var made = gl.createShader(type); gl.shaderSource(made, text); gl.compileShader(made); return made;
    }
    var program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER, 'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER, 'precision mediump float; uniform vec4 c; void main() { gl_FragColor = c; }'));
    gl.linkProgram(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    var at = gl.getAttribLocation(program, 'p');
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
    var colour = gl.getUniformLocation(program, 'c');
    return function quad(x0, y0, x1, y1, r, g, b) {
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([x0, y0, x1, y0, x0, y1, x1, y1]), gl.STATIC_DRAW);
        gl.uniform4f(colour, r, g, b, 1);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    };
}
