// An engine-shaped driver of the display list (run with --option nativeRender=1): a stage,
// containers with alpha and tint, 1,000 moving bitmaps of one 32 x 32 atlas of four cells, a
// 9-slice, a render texture drawn from a container and read back with nrGetPixels, and a
// particle emitter without variance. Everything moves by the frame number, so frame N is always
// the same picture.
(function () {
    var N = velmo_native;
    var W = 320, H = 240;
    var ATLAS = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAASElEQVR42u3OMQ0AIAxFwYqoiIpABLJRUhFdigc+CQl5w+1nGdGKWENiBAgQIECAAIHngZjZCneXXAlU1RECBAgQIEDgn4BiA0+oCN+CZcLIAAAAAElFTkSuQmCC';

    var image = new N.Image();
    var frame = 0;
    var scene = null;
    var loaded = false;
    // The scene is made at a fixed frame, whenever the atlas's load completed before it, so that
    // every run draws the same frames.
    var BUILD_FRAME = 10;

    function cell(data, index, width, height) {
        return {
            $bitmapData: data,
            bitmapX: (index % 2) * 16, bitmapY: Math.floor(index / 2) * 16, bitmapWidth: 16, bitmapHeight: 16,
            offsetX: 0, offsetY: 0, textureWidth: width || 16, textureHeight: height || 16,
            sourceWidth: 32, sourceHeight: 32, rotated: false,
        };
    }

    function build() {
        N.initNativeRender();
        N.nrResize(W, H);
        var D = N.NativeDisplayObject;
        var stage = new D(13);
        var data = new N.NativeBitmapData();
        data.$init();
        var source = { $nrImageId: image.imageId };
        data.source = source;
        D.setSourceToNativeBitmapData(data, source);

        var layers = [];
        var sprites = [];
        for (var l = 0; l < 4; l++) {
            var layer = new D(0);
            stage.addChildAt(layer, l);
            layer.setAlpha(1 - l * 0.15);
            layer.setTint([0xFFFFFF, 0xFFC0C0, 0xC0FFC0, 0xC0C0FF][l]);
            layers.push(layer);
        }
        for (var k = 0; k < 1000; k++) {
            var sprite = new D(1);
            sprite.setTexture(cell(data, k % 4));
            layers[k % 4].addChildAt(sprite, Math.floor(k / 4));
            sprites.push(sprite);
        }

        var slice = new D(1);
        var grid = cell(data, 3);
        grid.scale9Grid = { x: 2, y: 2, width: 12, height: 12 };
        slice.setTexture(grid);
        slice.setWidth(80);
        slice.setHeight(40);
        slice.setX(230);
        slice.setY(190);
        stage.addChildAt(slice, 4);

        // A container drawn into a render buffer, then shown through a bitmap data of that buffer.
        var group = new D(0);
        for (var g = 0; g < 4; g++) {
            var part = new D(1);
            part.setTexture(cell(data, g));
            part.setX((g % 2) * 16);
            part.setY(Math.floor(g / 2) * 16);
            group.addChildAt(part, g);
        }
        var surface = new N.NativeRenderSurface(null, 32, 32, false);
        var target = new N.NativeBitmapData();
        target.$init();
        var targetSource = { $nrRenderTextureId: surface.$nrRenderTextureId };
        target.source = targetSource;
        D.setSourceToNativeBitmapData(target, targetSource);
        var shown = new D(1);
        var shownTexture = cell(target, 0, 32, 32);
        shownTexture.bitmapX = 0;
        shownTexture.bitmapY = 0;
        shownTexture.bitmapWidth = 32;
        shownTexture.bitmapHeight = 32;
        shown.setTexture(shownTexture);
        shown.setX(10);
        shown.setY(190);
        shown.setScaleX(1.5);
        shown.setScaleY(1.5);
        stage.addChildAt(shown, 5);

        var emitter = new D(10);
        emitter.setBitmapDataToParticle(cell(data, 1));
        emitter.setStartToParticle([0, 160, 1, 120, 3, 20, 10, 400, 8, 120, 12, -90, 14, 8, 16, 2,
            26, 1, 28, 0.2, 6, 0, 7, 60]);
        stage.addChildAt(emitter, 6);

        N.updateNativeRender();
        N.activateBuffer({ surface: surface, width: 32, height: 32 });
        N.nrRenderDisplayObject2(group.id, 0, 0, false);
        var pixels = new Uint8Array(32 * 32 * 4);
        N.nrGetPixels(0, 0, 32, 32, pixels);
        N.activateBuffer(null);
        var red = pixels[(31 * 32 + 0) * 4];  // a corner of the red cell (rows come bottom first)
        if (red < 200)
            console.error('stage1000: the render buffer read back ' + Array.prototype.slice.call(pixels, 0, 8));
        scene = { stage: stage, sprites: sprites, layers: layers, data: data, target: target, surface: surface,
            group: group, emitter: emitter, slice: slice, shown: shown };
    }

    function tick() {
        requestAnimationFrame(tick);
        frame++;
        if (frame === BUILD_FRAME) {
            if (loaded)
                build();
            else
                console.error('stage1000: the atlas had not loaded by frame ' + BUILD_FRAME);
        }
        if (!scene)
            return;
        var sprites = scene.sprites;
        for (var k = 0; k < sprites.length; k++) {
            var t = frame * 0.02 + k * 0.37;
            sprites[k].setX(150 + Math.cos(t) * (40 + (k % 97)) + (k % 13));
            sprites[k].setY(110 + Math.sin(t * 1.3) * (30 + (k % 71)) * 0.8);
        }
        scene.layers[1].setRotation(frame * 0.5);
        N.updateNativeRender();
        N.nrRender();
    }

    image.onload = function () { loaded = true; };
    image.onerror = function () { console.error('stage1000: the atlas did not load'); };
    image.loadByBase64(ATLAS);
    requestAnimationFrame(tick);
})();
