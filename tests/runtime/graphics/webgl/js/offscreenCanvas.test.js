// The first WebGL context of the run, on a canvas that is not the main one (made by script and
// never shown): it draws into a buffer of its own, reads it back and saves it.
(function () {
    var T = VelmoTest;

    T.test('an offscreen canvas draws, reads back and saves its own picture', function () {
        var canvas = velmo_native.createCanvas(false);
        canvas.width = 16;
        canvas.height = 8;
        var gl = canvas.getContext('webgl');
        gl.clearColor(0, 1, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        var corner = new Uint8Array(4);
        gl.readPixels(15, 7, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, corner);
        T.same(Array.prototype.slice.call(corner), [0, 255, 0, 255], 'its far corner');
        var path = canvas.toTempFilePathSync({});
        T.ok(/^user:\/\/tmp\/.+\.png$/.test(path), 'a file of its picture: ' + JSON.stringify(path));
    });

    T.finish();
})();
