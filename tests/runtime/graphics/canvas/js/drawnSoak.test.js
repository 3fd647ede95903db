// The game loop drawing a large picture (more than 400 KB encoded: noise compresses badly) every 2
// frames into an offscreen canvas that nothing reads, shows or clears, each time as a new image
// the script drops at once, through the page's own Image and the canvas's script context. What
// the canvas has yet to draw must not keep every picture alive: resident memory at the end is
// within 15 % of what it was a fifth of the way in.
// Frames: the option "soakFrames" (5,000 by default).
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var H = VelmoTestHost;
    var frames = Math.max(100, Number(N.getOption('soakFrames')) || 5000);
    var SIDE = 400;

    // A SIDE × SIDE picture of opaque noise as a PNG data URL.
    function noiseUrl() {
        var canvas = N.createCanvas(false);
        canvas.width = canvas.height = SIDE;
        var ctx = canvas.getContext('2d');
        var data = ctx.createImageData(SIDE, SIDE);
        var seed = 12345;
        for (var i = 0; i < data.data.length; i++) {
            seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
            data.data[i] = i % 4 === 3 ? 255 : seed >>> 24;
        }
        ctx.putImageData(data, 0, 0);
        return canvas.toDataURL();
    }

    T.test('pictures drawn into a canvas never read do not pile up', function () {
        var url = noiseUrl();
        var encoded = (url.length - url.indexOf(',') - 1) * 3 / 4;
        T.ok(encoded >= 400 * 1024, 'a picture of ' + Math.round(encoded / 1024) + ' KiB encoded');
        var target = N.createCanvas(false);
        target.width = target.height = 64;
        var ctx = target.getContext('2d');
        var images = 0, drawn = 0, early = 0, atEarly = Math.floor(frames / 5);
        function draw() {
            ctx.drawImage(this, 0, 0, 64, 64);
            drawn++;
        }
        for (var f = 1; f <= frames; f++) {
            if (f % 2 === 0) {
                var image = new Image();
                image.onload = draw;
                image.src = url;
                images++;
            }
            H.advance(1 / 60);
            if (f === atEarly)
                early = H.residentKiB();
        }
        for (var settle = 0; settle < 60 && drawn < images; settle++)
            H.advance(1 / 60);
        var late = H.residentKiB();
        H.print('drawn soak: ' + frames + ' frames, ' + images + ' pictures of ' + Math.round(encoded / 1024) +
            ' KiB (' + drawn + ' drawn); resident ' + Math.round(early / 1024) + ' MiB at frame ' + atEarly +
            ', ' + Math.round(late / 1024) + ' MiB at the end (' + (late / early).toFixed(3) + 'x)');
        T.eq(drawn, images, 'every picture loaded and was drawn');
        T.ok(early > 0 && late <= early * 1.15, 'resident ' + late + ' KiB at the end against ' + early + ' KiB');
    });

    T.finish();
})();
