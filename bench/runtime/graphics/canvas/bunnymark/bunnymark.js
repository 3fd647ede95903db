// The bunnymark: as many copies of one 26 x 37 sprite as the program holds at 58 frames a
// second, bouncing in an 800 x 600 canvas with the same seeded motion in every run. The page
// searches the count itself (doubling until a count is too many, then halving the gap; a count
// that misses is measured twice) and posts what it found to the server that served it. Plain
// script, read alike by a browser and by the runtime. The page sets BUNNYMARK before this
// script: kind '2d' (an opaque fillRect over the whole canvas, then one drawImage per sprite,
// every frame) or 'pixi' (one pixi.js sprite per bunny, one texture), report (where the result
// goes), start (the first count tried); with fixed (a count) it draws that many for ever
// instead, for profiles, and logs the frame rate every two seconds; with fit, the canvas is the
// window's size in CSS pixels instead of 800 x 600.
(function () {
    'use strict';
    var config = window.BUNNYMARK || {};
    var WIDTH = config.fit ? window.innerWidth : 800, HEIGHT = config.fit ? window.innerHeight : 600;
    var SPRITE_WIDTH = 26, SPRITE_HEIGHT = 37;
    var TARGET_FPS = 58;
    // A count's first half second is not measured (a new count's first frames upload, compile
    // and settle); then two seconds of frames are counted.
    var WARMUP_MS = 500, WINDOW_MS = 2000;
    var MAX_COUNT = 400000;
    var BACKGROUND = '#1d2b53';

    function makeSprite() {
        var canvas = document.createElement('canvas');
        canvas.width = SPRITE_WIDTH;
        canvas.height = SPRITE_HEIGHT;
        var ctx = canvas.getContext('2d');
        ctx.fillStyle = '#f4f0e8';
        ctx.fillRect(5, 0, 5, 16);    // ears
        ctx.fillRect(16, 0, 5, 16);
        ctx.fillRect(2, 14, 22, 23);  // body
        ctx.fillStyle = '#ff77a8';
        ctx.fillRect(6, 3, 3, 11);
        ctx.fillRect(17, 3, 3, 11);
        ctx.fillStyle = '#000000';
        ctx.fillRect(7, 20, 3, 3);    // eyes
        ctx.fillRect(16, 20, 3, 3);
        ctx.fillStyle = 'rgba(0, 0, 0, 0.4)';
        ctx.fillRect(2, 33, 22, 4);   // a translucent shadow row
        return canvas;
    }

    // The same numbers in every run and in both programs.
    function seeded(seed) {
        var s = seed >>> 0;
        return function () {
            s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
            return s / 4294967296;
        };
    }

    var random = seeded(1);
    var bunnies = [];
    var maxX = WIDTH - SPRITE_WIDTH, maxY = HEIGHT - SPRITE_HEIGHT;

    function resetBunnies(count) {
        random = seeded(20240611);
        bunnies.length = 0;
        for (var i = 0; i < count; i++) {
            bunnies.push({
                x: random() * maxX, y: random() * maxY * 0.5,
                vx: random() * 10, vy: random() * 10 - 5,
            });
        }
    }

    function step() {
        for (var i = 0; i < bunnies.length; i++) {
            var b = bunnies[i];
            b.x += b.vx;
            b.y += b.vy;
            b.vy += 0.75;
            if (b.x > maxX) {
                b.vx = -b.vx;
                b.x = maxX;
            } else if (b.x < 0) {
                b.vx = -b.vx;
                b.x = 0;
            }
            if (b.y > maxY) {
                b.vy *= -0.85;
                b.y = maxY;
                if (random() > 0.5)
                    b.vy -= random() * 6;
            } else if (b.y < 0) {
                b.vy = 0;
                b.y = 0;
            }
        }
    }

    // ---- The two ways of drawing -------------------------------------------------------------

    function canvas2dScene(done) {
        var canvas = document.createElement('canvas');
        canvas.width = WIDTH;
        canvas.height = HEIGHT;
        canvas.style.display = 'block';
        document.body.appendChild(canvas);
        var ctx = canvas.getContext('2d');
        var image = new Image();
        image.onload = function () {
            done({
                setCount: resetBunnies,
                draw: function () {
                    ctx.fillStyle = BACKGROUND;
                    ctx.fillRect(0, 0, WIDTH, HEIGHT);
                    for (var i = 0; i < bunnies.length; i++)
                        ctx.drawImage(image, bunnies[i].x, bunnies[i].y);
                },
            });
        };
        image.src = makeSprite().toDataURL();
    }

    function pixiScene(done) {
        var app = new PIXI.Application();
        app.init({
            width: WIDTH, height: HEIGHT, antialias: false, resolution: 1, autoStart: false,
            background: BACKGROUND, preference: 'webgl',
        }).then(function () {
            app.ticker.stop();
            app.canvas.style.display = 'block';
            document.body.appendChild(app.canvas);
            var texture = PIXI.Texture.from(makeSprite());
            var sprites = [];
            done({
                setCount: function (count) {
                    resetBunnies(count);
                    while (sprites.length < count) {
                        var sprite = new PIXI.Sprite(texture);
                        app.stage.addChild(sprite);
                        sprites.push(sprite);
                    }
                    while (sprites.length > count)
                        app.stage.removeChild(sprites.pop()).destroy();
                },
                draw: function () {
                    for (var i = 0; i < bunnies.length; i++)
                        sprites[i].position.set(bunnies[i].x, bunnies[i].y);
                    app.render();
                },
            });
        });
    }

    // ---- The search --------------------------------------------------------------------------

    var scene = null;
    var probes = [];
    var low = 0, high = Infinity, count = config.start || 1000;
    var phase = 'warm', phaseStart = 0, frames = 0;
    var retrying = false;  // the count's first window missed

    function settled() {
        return high - low <= Math.max(8, low * 0.02) || count > MAX_COUNT;
    }

    function report() {
        var request = new XMLHttpRequest();
        request.open('POST', config.report, true);
        request.send(JSON.stringify({
            kind: config.kind, count: low, probes: probes, userAgent: navigator.userAgent,
        }));
    }

    function startProbe() {
        scene.setCount(count);
        phase = 'warm';
        phaseStart = performance.now();
        frames = 0;
    }

    function measured(fps) {
        probes.push({ count: count, fps: Math.round(fps * 10) / 10 });
        // On a shared machine a neighbour's burst can sink one window: a count that misses is
        // measured once more and counts as missed only when both windows miss.
        if (fps < TARGET_FPS && !retrying) {
            retrying = true;
            startProbe();
            return true;
        }
        retrying = false;
        if (fps >= TARGET_FPS)
            low = count;
        else
            high = count;
        if (settled())
            return false;
        count = high === Infinity ? count * 2 : Math.round((low + high) / 2);
        startProbe();
        return true;
    }

    function frame() {
        step();
        scene.draw();
        var now = performance.now();
        if (config.fixed) {
            frames++;
            if (now - phaseStart >= WINDOW_MS) {
                console.log('bunnymark: ' + count + ' sprites, '
                    + (frames * 1000 / (now - phaseStart)).toFixed(1) + ' fps');
                phaseStart = now;
                frames = 0;
            }
            requestAnimationFrame(frame);
            return;
        }
        if (phase === 'warm') {
            if (now - phaseStart >= WARMUP_MS) {
                phase = 'measure';
                phaseStart = now;
                frames = 0;
            }
        } else {
            frames++;
            if (now - phaseStart >= WINDOW_MS && !measured(frames * 1000 / (now - phaseStart))) {
                report();
                return;
            }
        }
        requestAnimationFrame(frame);
    }

    (config.kind === 'pixi' ? pixiScene : canvas2dScene)(function (made) {
        scene = made;
        if (config.fixed)
            count = config.fixed;
        startProbe();
        requestAnimationFrame(frame);
    });
})();
