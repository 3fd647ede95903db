// Scenes of the 2D canvas pictures, drawn the same way by the runtime (runScenes.js, headless)
// and by make_references.mjs (@napi-rs/canvas, Skia's canvas) for the references. Each scene
// draws on a fresh 64 x 64 canvas in the frames given; `frameBreak` ends a frame (a read-back
// in the runtime, which renders the queued drawing; nothing in a browser). `make(w, h)` gives a
// new canvas; `sprite` is a 16 x 16 loaded Image.
var CANVAS_SCENE_SIZE = 64;

function drawSpriteCanvas(make) {
    var c = make(16, 16);
    var x = c.getContext('2d');
    x.fillStyle = '#e03020';
    x.fillRect(0, 0, 8, 8);
    x.fillStyle = '#2050e0';
    x.fillRect(8, 0, 8, 8);
    x.fillStyle = '#30c040';
    x.fillRect(0, 8, 8, 8);
    x.fillStyle = 'rgba(240, 200, 40, 0.5)';
    x.fillRect(8, 8, 8, 8);
    return c;
}

var CANVAS_SCENES = [
    {
        name: 'styles_across_frames',
        frames: [
            function (ctx) {
                ctx.fillStyle = '#c02040';
                ctx.strokeStyle = 'rgb(20, 60, 200)';
                ctx.lineWidth = 6;
                ctx.lineCap = 'round';
                ctx.globalAlpha = 0.75;
                ctx.fillRect(4, 4, 20, 20);
            },
            function (ctx) {
                ctx.fillRect(40, 4, 20, 20);
                ctx.beginPath();
                ctx.moveTo(8, 40);
                ctx.lineTo(56, 40);
                ctx.stroke();
            },
            function (ctx) {
                ctx.globalAlpha = 1;
                ctx.beginPath();
                ctx.moveTo(8, 54);
                ctx.lineTo(56, 54);
                ctx.stroke();
                ctx.fillRect(28, 28, 8, 8);
            },
        ],
    },
    {
        name: 'composite_grid',
        frames: [function (ctx, make) {
            var ops = ['source-over', 'source-in', 'source-out', 'source-atop', 'destination-over',
                'destination-in', 'destination-out', 'destination-atop', 'lighter', 'copy', 'xor'];
            ops.forEach(function (op, i) {
                // The source covers the whole cell: browsers apply some operations to the
                // whole canvas, the runtime only under what is drawn.
                var cell = make(16, 16);
                var c = cell.getContext('2d');
                c.fillStyle = '#2060e0';
                c.fillRect(0, 0, 10, 10);
                c.globalCompositeOperation = op;
                c.fillStyle = 'rgba(224, 64, 32, 0.6)';
                c.fillRect(0, 0, 16, 16);
                ctx.drawImage(cell, (i % 4) * 16, Math.floor(i / 4) * 16);
            });
        }],
    },
    {
        name: 'clip',
        frames: [function (ctx) {
            ctx.fillStyle = '#ddd';
            ctx.fillRect(0, 0, 64, 64);
            ctx.save();
            ctx.beginPath();
            ctx.rect(8, 8, 32, 32);
            ctx.clip();
            ctx.fillStyle = '#208040';
            ctx.fillRect(0, 0, 64, 24);
            ctx.fillStyle = '#a03080';
            ctx.fillRect(24, 0, 40, 64);
            ctx.restore();
            ctx.fillStyle = '#000';
            ctx.fillRect(44, 44, 16, 16);
        }],
    },
    {
        name: 'gradients',
        frames: [function (ctx) {
            var linear = ctx.createLinearGradient(0, 0, 64, 0);
            linear.addColorStop(0, '#ff0000');
            linear.addColorStop(0.5, '#00ff00');
            linear.addColorStop(1, 'rgba(0, 0, 255, 0.5)');
            ctx.fillStyle = linear;
            ctx.fillRect(0, 0, 64, 28);
            var radial = ctx.createRadialGradient(32, 46, 2, 32, 46, 18);
            radial.addColorStop(0, '#ffffff');
            radial.addColorStop(1, '#204080');
            ctx.fillStyle = radial;
            ctx.fillRect(0, 28, 64, 36);
        }],
    },
    {
        name: 'draw_image_forms',
        frames: [function (ctx, make, sprite) {
            ctx.drawImage(sprite, 2, 2);
            ctx.drawImage(sprite, 22, 2, 32, 16);
            ctx.drawImage(sprite, 0, 0, 8, 8, 2, 24, 16, 16);
            ctx.drawImage(sprite, 8, 0, 8, 16, 60, 24, -16, 16);  // moved, not mirrored
            var source = drawSpriteCanvas(make);
            ctx.drawImage(source, 2, 44);
            ctx.drawImage(source, 8, 8, 8, 8, 24, 44, 16, 16);
            ctx.translate(52, 52);
            ctx.rotate(Math.PI / 2);
            ctx.drawImage(source, -8, -8);
        }],
    },
    {
        name: 'put_get_translucent',
        frames: [function (ctx) {
            ctx.fillStyle = '#3060a0';
            ctx.fillRect(0, 0, 64, 32);
            var data = ctx.createImageData(16, 16);
            for (var i = 0; i < 16 * 16; i++) {
                data.data[i * 4] = 250;
                data.data[i * 4 + 1] = (i * 13) & 255;
                data.data[i * 4 + 2] = 40;
                data.data[i * 4 + 3] = (i * 7) & 255;
            }
            ctx.putImageData(data, 4, 8);
            ctx.putImageData(data, 40, 24, 4, 4, 8, 8);
            var back = ctx.getImageData(4, 8, 16, 16);
            ctx.putImageData(back, 24, 40);
        }],
    },
    {
        name: 'text',
        frames: [function (ctx) {
            ctx.fillStyle = '#203060';
            ctx.font = 'bold 24px sans-serif';
            ctx.textBaseline = 'middle';
            ctx.fillText('Ag', 4, 18);
            ctx.fillStyle = '#c03010';
            ctx.font = '16px serif';
            ctx.textAlign = 'right';
            ctx.textBaseline = 'alphabetic';
            ctx.fillText('xy', 60, 56);
        }],
    },
];

if (typeof module !== 'undefined')
    module.exports = { CANVAS_SCENES: CANVAS_SCENES, CANVAS_SCENE_SIZE: CANVAS_SCENE_SIZE,
        drawSpriteCanvas: drawSpriteCanvas };
