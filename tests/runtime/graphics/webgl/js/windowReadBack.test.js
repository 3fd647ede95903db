// What a script reads back from the window's WebGL canvas across frames. The window keeps
// showing its last picture until something new is drawn into it, but its drawing buffer is not
// preserved: once a frame has presented it, readPixels sees it cleared to transparent black, as
// a browser's script does, until the next drawing; the picture drawn in the same frame reads
// back, and so does a framebuffer of the script's own at any time.
(function () {
    var T = VelmoTest;
    var gl = T.windowWebGL(16);

    function pixel(x, y) {
        var out = new Uint8Array(4);
        gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
        return Array.prototype.slice.call(out);
    }
    function fill(r, g, b) {
        gl.clearColor(r, g, b, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
    }

    T.test('the window reads back cleared after a present, until the next drawing', function () {
        fill(1, 0, 0);
        T.same(pixel(2, 2), [255, 0, 0, 255], 'the same frame');
        T.advance(1);
        T.same(pixel(2, 2), [0, 0, 0, 0], 'a later frame, nothing drawn yet');
        // A scissored clear draws a corner: the rest is the held-back clear's.
        gl.enable(gl.SCISSOR_TEST);
        gl.scissor(0, 0, 4, 4);
        fill(0, 1, 0);
        gl.disable(gl.SCISSOR_TEST);
        T.same(pixel(1, 1), [0, 255, 0, 255], 'the new drawing');
        T.same(pixel(10, 10), [0, 0, 0, 0], 'cleared around it');
    });

    T.test('rows read as cleared keep the pack alignment\'s padding', function () {
        fill(1, 1, 1);
        T.advance(1);
        // 3 pixels of RGB: 9 bytes a row, padded to 12 at alignment 4.
        var out = new Uint8Array(12 * 2);
        for (var i = 0; i < out.length; i++)
            out[i] = 7;
        gl.readPixels(0, 0, 3, 2, gl.RGB, gl.UNSIGNED_BYTE, out);
        var rows = Array.prototype.slice.call(out);
        T.same(rows.slice(0, 9), [0, 0, 0, 0, 0, 0, 0, 0, 0], 'the first row');
        T.same(rows.slice(9, 12), [7, 7, 7], 'its padding untouched');
        T.same(rows.slice(12, 21), [0, 0, 0, 0, 0, 0, 0, 0, 0], 'the second row');
    });

    T.test('a framebuffer of the script\'s own reads what it holds in any frame', function () {
        var texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        var framebuffer = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        fill(0, 0, 1);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        fill(1, 0, 0);
        T.advance(1);
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        T.same(pixel(1, 1), [0, 0, 255, 255], 'its own picture');
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        T.same(pixel(1, 1), [0, 0, 0, 0], 'the window, cleared');
    });

    T.finish();
})();
