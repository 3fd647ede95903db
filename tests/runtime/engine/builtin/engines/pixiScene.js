// A still scene drawn by pixi.js, once, while its ticker idles: filled shapes, a line of text
// and a sprite whose texture was drawn on a 2D canvas. No asset loader; no antialiasing.
(async function () {
    var app = new PIXI.Application();
    await app.init({
        width: SCENE_WIDTH, height: SCENE_HEIGHT, antialias: false, resolution: 1,
        background: '#1d2b53', preference: 'webgl',
    });
    app.canvas.style.display = 'block';
    document.body.appendChild(app.canvas);

    var shapes = new PIXI.Graphics()
        .rect(20, 20, 100, 60).fill(0xff004d)
        .circle(220, 60, 40).fill(0x29adff)
        .poly([20, 220, 120, 150, 160, 220]).fill(0x00e436);
    app.stage.addChild(shapes);

    var text = new PIXI.Text({
        text: 'Velmo 8',
        style: { fontFamily: 'DejaVu Sans', fontSize: 24, fill: 0xfff1e8 },
    });
    text.position.set(130, 100);
    app.stage.addChild(text);

    var sprite = new PIXI.Sprite(PIXI.Texture.from(makeCheckerCanvas()));
    sprite.position.set(220, 150);
    app.stage.addChild(sprite);
    // A still scene is drawn once: the ticker runs on with nothing to draw, as a game's loop
    // idles, so the frames after this one present nothing new and show this picture.
    app.ticker.remove(app.render, app);
    app.ticker.add(function () {});
    app.render();
    sceneDrawn();
})();
