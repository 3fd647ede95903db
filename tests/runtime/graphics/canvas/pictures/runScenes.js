// Runs every scene of scenes.js in the runtime and prints its pixels ("SCENE <name> <hex RGBA,
// top row first>") for CanvasPicturesTest.cpp; the first scene is also drawn on the main canvas,
// one frame of it per tick, so that the dumped frame shows it as presented.
(function () {
    var T = VelmoTest;
    var N = velmo_native;
    var size = CANVAS_SCENE_SIZE;

    function make(w, h) {
        var canvas = N.createCanvas(false);
        canvas.width = w;
        canvas.height = h;
        return canvas;
    }
    function hex(data) {
        var out = '';
        for (var i = 0; i < data.length; i++)
            out += (data[i] < 16 ? '0' : '') + data[i].toString(16);
        return out;
    }

    var sprite = new Image();
    var loaded = false;
    sprite.onload = function () { loaded = true; };
    sprite.src = drawSpriteCanvas(make).toDataURL();
    // A fixed number of frames first, whatever the decoder's timing: runs compared call for call
    // (batch mode against direct calls) must present the same frames.
    T.advance(60);
    for (var i = 0; i < 100 && !loaded; i++)
        T.advance(1);

    T.test('scenes', function () {
        T.ok(loaded, 'the sprite loaded');
        CANVAS_SCENES.forEach(function (scene) {
            var ctx = make(size, size).getContext('2d');
            scene.frames.forEach(function (frame) {
                frame(ctx, make, sprite);
                ctx.getImageData(0, 0, 1, 1);  // ends the frame
            });
            VelmoTestHost.print('SCENE ' + scene.name + ' ' + hex(ctx.getImageData(0, 0, size, size).data));
        });
    });

    T.test('the main canvas', function () {
        // The loading view covers the screen until the page closes it.
        if (velmo_native.global.closeLoadingView)
            velmo_native.global.closeLoadingView();
        var main = N.createCanvas(true);
        main.width = main.height = size;
        var ctx = main.getContext('2d');
        CANVAS_SCENES[0].frames.forEach(function (frame) {
            frame(ctx, make, sprite);
            T.advance(1);
        });
    });

    T.finish();
})();
