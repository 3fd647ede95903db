// The sprites through the display list: per frame the script's writing (setX and setY of every
// sprite), the hand-over and parse (updateNativeRender), and the frame's build and execution
// (nrRender: the traversal into commands and geometry, then the uploads and draws; "build" is
// its part before execution, as the runtime measures it), GL's completion apart. Needs
// sprites_common.js first.
(function () {
    var N = velmo_native, B = SpritesBench;
    var spans = new B.Spans('displaylist', ['writer', 'parse', 'render', 'build', 'gl']);
    var sprites = null, pixel = new Uint8Array(4), at = { x: 0, y: 0 };

    function build(image) {
        N.initNativeRender();
        N.nrResize(B.WIDTH, B.HEIGHT);
        var D = N.NativeDisplayObject;
        var stage = new D(13);
        var data = new N.NativeBitmapData();
        data.$init();
        data.source = { $nrImageId: image.imageId };
        D.setSourceToNativeBitmapData(data, data.source);
        sprites = [];
        for (var k = 0; k < B.COUNT; k++) {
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
        if (!sprites)
            return;
        N.nrGetPixels(0, 0, 1, 1, pixel);  // GL idle: no span pays for earlier frames
        spans.begin();
        for (var k = 0; k < B.COUNT; k++) {
            B.place(k, spans.frame, at);
            sprites[k].setX(at.x);
            sprites[k].setY(at.y);
        }
        spans.mark('writer');
        N.updateNativeRender();
        spans.mark('parse');
        N.nrRender();
        spans.mark('render');
        spans.record('build', VelmoTestHost.displayListBuildMs());  // the part of render before execution
        spans.countDraws();
        N.nrGetPixels(0, 0, 1, 1, pixel);
        spans.mark('gl');
        spans.end(function (pixels) { N.nrGetPixels(0, 0, B.WIDTH, B.HEIGHT, pixels); });
    }
    B.loadAtlas(build);
    requestAnimationFrame(tick);
})();
