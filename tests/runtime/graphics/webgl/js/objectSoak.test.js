// The game loop over many frames dropping what it made: an image every 2 frames (loaded from a
// data URL and drawn, so it holds a texture of its own) and a WebGL texture every frame (filled,
// never deleted). Their native memory is told to the collector, so the collector alone (no forced
// collection) takes them: resident memory at the end is within 15 % of what it was a tenth of
// the way in. Frames: the option "soakFrames" (2,000 by default; the long form runs 20,000).
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var H = VelmoTestHost;
    var frames = Math.max(100, Number(N.getOption('soakFrames')) || 2000);
    var SIDE = 512;

    // A 512 × 512 picture as a PNG data URL: a gradient, so it is not one colour.
    function pictureUrl() {
        var canvas = N.createCanvas(false);
        canvas.width = canvas.height = SIDE;
        var ctx = canvas.getContext('2d');
        for (var i = 0; i < 16; i++) {
            ctx.fillStyle = 'rgb(' + (i * 16) + ', ' + (255 - i * 16) + ', 128)';
            ctx.fillRect(0, i * SIDE / 16, SIDE, SIDE / 16);
        }
        return canvas.toDataURL();
    }

    T.test('dropped images and textures go, and resident memory holds', function () {
        var url = pictureUrl();
        T.ok(url.indexOf('data:image/png;base64,') === 0, 'a picture to load');
        var target = N.createCanvas(false);
        target.width = target.height = 64;
        var ctx = N.getContext(target, 0, 0);
        var glCanvas = N.createCanvas(false);
        glCanvas.width = glCanvas.height = 16;
        var gl = N.getContext(glCanvas, 1, 15);
        var texels = new Uint8Array(256 * 256 * 4);
        var images = 0, drawn = 0, textures = 0, early = 0;
        for (var f = 1; f <= frames; f++) {
            if (f % 2 === 0) {
                var image = new N.Image();
                image.onload = function () {
                    ctx.drawImage(this, 0, 0, 64, 64);
                    drawn++;
                };
                image.loadByBase64(url);
                images++;
            }
            var texture = gl.createTexture();
            gl.bindTexture(gl.TEXTURE_2D, texture);
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 256, 0, gl.RGBA, gl.UNSIGNED_BYTE, texels);
            textures++;
            H.advance(1 / 60);
            if (f === Math.floor(frames / 10))
                early = H.residentKiB();
        }
        for (var settle = 0; settle < 60 && drawn < images; settle++)
            H.advance(1 / 60);
        var late = H.residentKiB();
        H.print('object soak: ' + frames + ' frames, ' + images + ' images (' + drawn + ' drawn), ' + textures +
            ' textures; resident ' + Math.round(early / 1024) + ' MiB at frame ' + Math.floor(frames / 10) +
            ', ' + Math.round(late / 1024) + ' MiB at the end');
        T.eq(drawn, images, 'every image loaded and drew');
        T.eq(gl.getError(), gl.NO_ERROR, 'no GL error');
        T.ok(early > 0 && late <= early * 1.15, 'resident ' + late + ' KiB at the end against ' + early + ' KiB');
    });

    T.finish();
})();
