// 10,000 moving sprites of one atlas through the display list's writer: per frame, the script's
// writing, the hand-over and parse (updateNativeRender), the frame's build and execution
// (nrRender), and GL completion apart (a one-pixel read). Run by displaylist_sprites_bench.
(function () {
    var N = velmo_native;
    var COUNT = 10000, WARM = 10, FRAMES = 60, built = false, reported = false;
    var image = new N.Image();
    var sprites = null, frame = 0;
    var sum = { write: 0, parse: 0, render: 0, finish: 0 };
    var pixel = new Uint8Array(4);
    function now() { return performance.now(); }

    function build() {
        N.initNativeRender();
        N.nrResize(320, 240);
        var D = N.NativeDisplayObject;
        var stage = new D(13);
        var data = new N.NativeBitmapData();
        data.$init();
        data.source = { $nrImageId: image.imageId };
        D.setSourceToNativeBitmapData(data, data.source);
        sprites = [];
        for (var k = 0; k < COUNT; k++) {
            var s = new D(1);
            s.setTexture({ $bitmapData: data, bitmapX: (k % 2) * 16, bitmapY: ((k >> 1) % 2) * 16, bitmapWidth: 16,
                bitmapHeight: 16, offsetX: 0, offsetY: 0, textureWidth: 16, textureHeight: 16, sourceWidth: 32,
                sourceHeight: 32, rotated: false });
            stage.addChildAt(s, k);
            sprites.push(s);
        }
        N.updateNativeRender();
    }

    function tick() {
        requestAnimationFrame(tick);
        // The motion counts frames from the build, and stops after the measured frames, so the
        // two scenes end on one picture whenever their atlas finished loading.
        if (loaded && !built) {
            built = true;
            build();
        }
        if (built && frame < WARM + FRAMES)
            frame++;
        if (!sprites)
            return;
        var t0 = now();
        for (var k = 0; k < COUNT; k++) {
            var t = frame * 0.02 + k * 0.37;
            sprites[k].setX(150 + Math.cos(t) * (40 + (k % 97)));
            sprites[k].setY(110 + Math.sin(t * 1.3) * (30 + (k % 71)));
        }
        var t1 = now();
        N.updateNativeRender();
        var t2 = now();
        N.nrRender();
        var t3 = now();
        N.nrGetPixels(0, 0, 1, 1, pixel);
        var t4 = now();
        if (frame > WARM && !reported) {
            sum.write += t1 - t0;
            sum.parse += t2 - t1;
            sum.render += t3 - t2;
            sum.finish += t4 - t3;
        }
        if (frame === WARM + FRAMES && !reported) {
            reported = true;
            var n = FRAMES;
            console.log('BENCH displaylist ms/frame: writer ' + (sum.write / n).toFixed(3) + ', parse ' +
                (sum.parse / n).toFixed(3) + ', build+execute ' + (sum.render / n).toFixed(3) + ', total ' +
                ((sum.write + sum.parse + sum.render) / n).toFixed(3) + '; GL completion ' + (sum.finish / n).toFixed(3));
        }
    }
    var loaded = false;
    image.onload = function () { loaded = true; };
    image.loadByBase64('data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAASElEQVR42u3OMQ0AIAxFwYqoiIpABLJRUhFdigc+CQl5w+1nGdGKWENiBAgQIECAAIHngZjZCneXXAlU1RECBAgQIEDgn4BiA0+oCN+CZcLIAAAAAElFTkSuQmCC');
    requestAnimationFrame(tick);
})();
