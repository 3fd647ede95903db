// The game loop over many frames with a temporary canvas every 10 frames, as engines make them
// for text: 2D and WebGL in turn, each drawn on and dropped. The collector alone (no forced
// collection) must take the canvases and their contexts: the contexts alive stay few, and
// resident memory at the end is within 10 % of what it was a tenth of the way in.
// Frames: the option "soakFrames" (2,000 by default; the long form runs 20,000).
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var H = VelmoTestHost;
    var frames = Math.max(100, Number(N.getOption('soakFrames')) || 2000);

    function temporary2d(n) {
        var canvas = N.createCanvas(false);
        canvas.width = 64 + (n % 7);
        canvas.height = 32;
        var ctx = canvas.getContext('2d');
        ctx.font = '16px sans-serif';
        ctx.fillStyle = '#fff';
        ctx.fillText('score ' + n, 2, 20);
        return ctx.measureText('score').width > 0;
    }

    function temporaryWebgl(n) {
        var canvas = N.createCanvas(false);
        canvas.width = 32;
        canvas.height = 32 + (n % 5);
        var gl = canvas.getContext('webgl');
        if (!gl)
            return false;
        var texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 16, 16, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(16 * 16 * 4));
        var buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1]), gl.STATIC_DRAW);
        gl.clearColor(0, 0.5, 1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        return gl.getError() === gl.NO_ERROR;
    }

    T.test('temporary canvases go with their contexts', function () {
        var start = H.renderContexts();
        var made = 0, drawn = 0, most = 0, early = 0;
        for (var f = 1; f <= frames; f++) {
            if (f % 10 === 0) {
                drawn += (made % 2 === 0 ? temporary2d(made) : temporaryWebgl(made)) ? 1 : 0;
                made++;
            }
            H.advance(1 / 60);
            most = Math.max(most, H.renderContexts() - start);
            if (f === Math.floor(frames / 10))
                early = H.residentKiB();
        }
        var late = H.residentKiB();
        H.collectGarbage();
        H.advance(1 / 60);
        var left = H.renderContexts() - start;
        var collected = H.residentKiB();
        H.print('soak: ' + frames + ' frames, ' + made + ' canvases, at most ' + most + ' contexts alive, ' +
            left + ' after a collection; resident ' + Math.round(early / 1024) + ' MiB at frame ' +
            Math.floor(frames / 10) + ', ' + Math.round(late / 1024) + ' MiB at the end, ' +
            Math.round(collected / 1024) + ' MiB after the collection');
        T.eq(made, Math.floor(frames / 10), 'a canvas every 10 frames');
        T.eq(drawn, made, 'every canvas drew');
        T.ok(most <= 60, 'contexts alive at once: ' + most);
        T.ok(left <= 2, 'contexts left after a collection: ' + left);
        T.ok(early > 0 && late <= early * 1.1, 'resident ' + late + ' KiB at the end against ' + early + ' KiB');
    });

    T.finish();
})();
