// A still scene drawn by Phaser: filled shapes, a line of text and an image whose texture was
// drawn on a 2D canvas. No asset loader; no antialiasing.
new Phaser.Game({
    type: Phaser.WEBGL,
    width: SCENE_WIDTH,
    height: SCENE_HEIGHT,
    backgroundColor: '#1d2b53',
    banner: false,
    audio: { noAudio: true },
    render: { antialias: false },
    scene: {
        create: function () {
            this.add.rectangle(70, 50, 100, 60, 0xff004d);
            this.add.circle(220, 60, 40, 0x29adff);
            this.add.triangle(0, 0, 20, 220, 120, 150, 160, 220, 0x00e436).setOrigin(0, 0);
            this.add.text(130, 100, 'Velmo 4', { fontFamily: 'DejaVu Sans', fontSize: '24px', color: '#fff1e8' });
            this.textures.addCanvas('checker', makeCheckerCanvas());
            this.add.image(220, 150, 'checker').setOrigin(0, 0);
            sceneDrawn();
        },
    },
});
