// What the engine scenes share: the size of the picture, and the 64 x 64 picture drawn on a 2D
// canvas that each scene shows as a sprite. Plain script: loaded the same way by the browser that
// made the golden pictures and by the runtime.
var SCENE_WIDTH = 320;
var SCENE_HEIGHT = 240;

function makeCheckerCanvas() {
    var canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 64;
    var ctx = canvas.getContext('2d');
    var colours = ['#ffec27', '#ff77a8', '#00e436', '#ab5236'];
    for (var i = 0; i < 4; i++) {
        ctx.fillStyle = colours[i];
        ctx.fillRect((i % 2) * 32, Math.floor(i / 2) * 32, 32, 32);
    }
    ctx.fillStyle = '#000000';
    ctx.fillRect(24, 24, 16, 16);
    return canvas;
}

// The scene is drawn: the runtime's test run ends well (a browser has no such host).
function sceneDrawn() {
    if (typeof VelmoTestHost !== 'undefined')
        VelmoTestHost.finish(1, 0);
}
