// The sprites through a minimal batched renderer in script on the WebGL bindings: per frame the
// script fills one vertex array ("fill"), then uploads it and draws it in ranges of 4,096 quads
// over a static index list ("calls"), GL's completion apart. Needs sprites_common.js first.
(function () {
    var B = SpritesBench, COUNT = B.COUNT;
    var vertices = new Float32Array(COUNT * 16), at = { x: 0, y: 0 };

    function fill(frame) {
        for (var k = 0; k < COUNT; k++) {
            B.place(k, frame, at);
            var x = at.x, y = at.y, u = (k % 2) * 0.5, v = ((k >> 1) % 2) * 0.5, o = k * 16;
            vertices[o] = x; vertices[o + 1] = y; vertices[o + 2] = u; vertices[o + 3] = v;
            vertices[o + 4] = x + 16; vertices[o + 5] = y; vertices[o + 6] = u + 0.5; vertices[o + 7] = v;
            vertices[o + 8] = x + 16; vertices[o + 9] = y + 16; vertices[o + 10] = u + 0.5; vertices[o + 11] = v + 0.5;
            vertices[o + 12] = x; vertices[o + 13] = y + 16; vertices[o + 14] = u; vertices[o + 15] = v + 0.5;
        }
        return COUNT;
    }
    B.runScriptRenderer('webgl', function () { return { vertices: vertices, fill: fill }; });
})();
