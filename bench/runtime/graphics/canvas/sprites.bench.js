// The sprite scene of bench_canvas2d_sprites driven from script: 1,000 drawImage calls of a
// 32 x 32 image on a 256 x 256 canvas per frame, each frame ended by a one-pixel read-back (which
// renders it and waits for GL). Prints wall ms per frame. Run inside the game:
//   velmo --headless --real-clock --mode 2 --js-test tests/runtime/engine/builtin/lib/testing.js \
//         --js-test bench/runtime/graphics/canvas/sprites.bench.js
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    function canvas(w, h) {
        var c = N.createCanvas(false);
        c.width = w;
        c.height = h;
        return c;
    }
    var source = canvas(32, 32);
    var s = source.getContext('2d');
    s.fillStyle = '#3366cc';
    s.fillRect(0, 0, 32, 32);
    s.fillStyle = 'rgba(240, 200, 40, 0.5)';
    s.fillRect(8, 8, 16, 16);
    var image = new Image();
    var loaded = false;
    image.onload = function () { loaded = true; };
    image.src = source.toDataURL();
    for (var i = 0; i < 100 && !loaded; i++)
        T.advance(1);

    var places = [];
    var seed = 777;
    for (i = 0; i < 2000; i++) {
        seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
        places.push((seed >>> 8) / (1 << 24) * (256 - 32));
    }
    var ctx = canvas(256, 256).getContext('2d');
    function frame() {
        ctx.clearRect(0, 0, 256, 256);
        for (var k = 0; k < 1000; k++)
            ctx.drawImage(image, places[k * 2], places[k * 2 + 1]);
        ctx.getImageData(0, 0, 1, 1);
    }

    T.test('sprites from script', function () {
        T.ok(loaded, 'the image loaded');
        frame();
        var frames = 30;
        var start = N.performanceNow();
        for (var f = 0; f < frames; f++)
            frame();
        var ms = (N.performanceNow() - start) / frames;
        VelmoTestHost.print('canvas drawImage (script)    ' + ms.toFixed(3) + ' ms/frame wall');
    });
    T.finish();
})();
