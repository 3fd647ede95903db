// The page's game: the main canvas cleared to one colour each frame through WebGL, a picture
// whose every pixel is known, whatever the rasteriser.
(function () {
    console.log('page: draw.js');
    var width = velmo_native.getWindowInnerWidth(), height = velmo_native.getWindowInnerHeight();
    var ratio = velmo_native.getDevicePixelRatio();
    var canvas = velmo_native.createCanvas(true);
    canvas.width = width * ratio;
    canvas.height = height * ratio;
    var gl = velmo_native.getContext(canvas, 1, 15);
    function frame() {
        gl.clearColor(0.2, 0.4, 0.6, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
})();
