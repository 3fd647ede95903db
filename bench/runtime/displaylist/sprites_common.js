// What the two sprite scenes share: 10,000 sprites of one 32 × 32 atlas (four 16 × 16 cells)
// moving on a 320 × 240 screen, the atlas, and the timing of a frame's spans. Loaded before
// sprites_displaylist.js or sprites_webgl.js (velmo --js-test); displaylist_sprites_bench runs
// them.
//
// Each span is timed twice: the main thread's processor time (VelmoTestHost.threadCpuMs) and the
// wall clock. Before the first span of a frame the scene waits for GL to be idle (a one-pixel
// read), so no span pays for an earlier frame's work; after the last, the wait for this frame's
// GL work is timed apart as "gl". On llvmpipe the GL calls themselves process the vertices and
// sort the triangles into tiles on the calling thread: that work is in the processor time of
// the span that made the calls; the rasterising runs on llvmpipe's threads and is in "gl" only.
var SpritesBench = (function () {
    var COUNT = 10000, WARM = 10, FRAMES = 60, WIDTH = 320, HEIGHT = 240;
    var host = VelmoTestHost;

    // Where sprite k is in frame f: both scenes end on one picture.
    function place(k, f, out) {
        var t = f * 0.02 + k * 0.37;
        out.x = 150 + Math.cos(t) * (40 + (k % 97));
        out.y = 110 + Math.sin(t * 1.3) * (30 + (k % 71));
    }

    // Sums per span over the measured frames; `names` in the order the frame passes them.
    function Spans(label, names) {
        this.label = label;
        this.names = names;
        this.cpu = {};
        this.wall = {};
        this.draws = 0;
        this.frame = 0;
        for (var i = 0; i < names.length; i++)
            this.cpu[names[i]] = this.wall[names[i]] = 0;
    }
    Spans.prototype.measuring = function () { return this.frame > WARM && this.frame <= WARM + FRAMES; };
    // Starts a frame's spans; the frame number moves the sprites.
    Spans.prototype.begin = function () {
        if (this.frame <= WARM + FRAMES)
            this.frame++;
        this.drawsBefore = host.drawCalls();
        this.lastCpu = host.threadCpuMs();
        this.lastWall = performance.now();
    };
    Spans.prototype.mark = function (name) {
        var c = host.threadCpuMs(), w = performance.now();
        if (this.measuring()) {
            this.cpu[name] += c - this.lastCpu;
            this.wall[name] += w - this.lastWall;
        }
        this.lastCpu = c;
        this.lastWall = w;
    };
    // Draw calls of the frame so far, counted once the frame's GL calls are made.
    Spans.prototype.countDraws = function () {
        if (this.measuring())
            this.draws += host.drawCalls() - this.drawsBefore;
    };
    // After the last measured frame: one line the bench reads, "BENCH <label> name=cpu/wall ...
    // draws=n" in ms (draws) per frame, then "PICTURE <width> <height> <hex RGBA>" of that frame
    // as `read(pixels)` reads it back from GL (rows bottom up), for the bench to compare the two
    // scenes' pictures. The window's own picture cannot serve: under --js-test the launch screen
    // stays over it.
    Spans.prototype.end = function (read) {
        if (this.frame !== WARM + FRAMES || this.reported)
            return;
        this.reported = true;
        var line = 'BENCH ' + this.label;
        for (var i = 0; i < this.names.length; i++) {
            var n = this.names[i];
            line += ' ' + n + '=' + (this.cpu[n] / FRAMES).toFixed(3) + '/' + (this.wall[n] / FRAMES).toFixed(3);
        }
        host.print(line + ' draws=' + (this.draws / FRAMES).toFixed(1));
        var pixels = new Uint8Array(WIDTH * HEIGHT * 4), digits = [];
        read(pixels);
        for (var k = 0; k < 256; k++)
            digits.push((k < 16 ? '0' : '') + k.toString(16));
        var hex = new Array(pixels.length);
        for (var p = 0; p < pixels.length; p++)
            hex[p] = digits[pixels[p]];
        host.print('PICTURE ' + WIDTH + ' ' + HEIGHT + ' ' + hex.join(''));
        host.finish(1, 0);
    };

    // The atlas, 32 × 32: the sprites show its four 16 × 16 cells.
    var ATLAS = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAASElEQVR42u3OMQ0AIAxFwYqoiIpABLJRUhFdigc+CQl5w+1nGdGKWENiBAgQIECAAIHngZjZCneXXAlU1RECBAgQIEDgn4BiA0+oCN+CZcLIAAAAAElFTkSuQmCC';
    function loadAtlas(then) {
        var image = new velmo_native.Image();
        image.onload = function () { then(image); };
        image.loadByBase64(ATLAS);
    }

    return { COUNT: COUNT, WIDTH: WIDTH, HEIGHT: HEIGHT, place: place, Spans: Spans, loadAtlas: loadAtlas };
})();
