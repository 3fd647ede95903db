// The sample game, "接星星 Catch the stars": gold stars fall over a night sky, drawn as WebGL
// sprites from star.png; a tap on one scores a point and leaves a ring (ring.png); every touch
// plays tap.wav. The score line and the pay button are drawn with a 2D canvas (Chinese and Latin
// text) that the WebGL canvas shows as a texture. The best score is kept in localStorage.
//
// The shell's messages: the game asks for the SDK's start, and with the runtime option
// "sample.sdk" at 1 (scripts/run.sh sets it when it starts the loopback SDK server) it asks for a
// login; once "onUserInfo" names the player it reports a role, and the pay button sends
// "@onClickPay", which opens the SDK's pay centre. Without the option the game never asks for a
// login, and the button says the SDK is absent.
//
// The picture depends only on the stepped clock and the touches: the stars move by the frame's
// time, come into view after half a second, and use their picture only once it has loaded.
(function () {
    var W = window.innerWidth, H = window.innerHeight, ratio = window.devicePixelRatio;
    var canvas = velmo_native.createCanvas(true);
    canvas.width = Math.round(W * ratio);
    canvas.height = Math.round(H * ratio);
    velmo_native.setCanvasStyleWidth(W);
    velmo_native.setCanvasStyleHeight(H);
    var gl = velmo_native.getContext(canvas, 1, 15);
    gl.canvas = canvas;

    var base = (window.location && window.location.href || '').replace(/[?#].*$/, '').replace(/[^/]*$/, '');
    var sdkWanted = velmo_native.getOption('sample.sdk') === '1';

    // ---- GL: one program for the sky's gradient, one for textured sprites ----
    function program(vertex, fragment) {
        function shader(type, text) {
            var s = gl.createShader(type);
            gl.shaderSource(s, text);
            gl.compileShader(s);
            if (!gl.getShaderParameter(s, gl.COMPILE_STATUS))
                console.error('sample: ' + gl.getShaderInfoLog(s));
            return s;
        }
        var p = gl.createProgram();
        gl.attachShader(p, shader(gl.VERTEX_SHADER, vertex));
        gl.attachShader(p, shader(gl.FRAGMENT_SHADER, fragment));
        gl.linkProgram(p);
        return p;
    }
    var sky = program(
        'attribute vec2 a_corner; varying float v_y;' +
        'void main() { v_y = a_corner.y; gl_Position = vec4(a_corner * 2.0 - 1.0, 0.0, 1.0); }',
        'precision mediump float; varying float v_y;' +
        'void main() { gl_FragColor = vec4(mix(vec3(0.10, 0.16, 0.38), vec3(0.02, 0.03, 0.12), v_y), 1.0); }');
    // A sprite: a unit square turned by u_turn (cos, sin), scaled to u_size points and put at
    // u_centre on a screen of u_screen points (y downwards).
    var sprite = program(
        'attribute vec2 a_corner; uniform vec2 u_centre; uniform vec2 u_size; uniform vec2 u_turn;' +
        'uniform vec2 u_screen; varying vec2 v_uv;' +
        'void main() {' +
        '  vec2 c = (a_corner - 0.5) * u_size;' +
        '  vec2 p = u_centre + vec2(c.x * u_turn.x - c.y * u_turn.y, c.x * u_turn.y + c.y * u_turn.x);' +
        '  v_uv = a_corner;' +
        '  gl_Position = vec4(p.x / u_screen.x * 2.0 - 1.0, 1.0 - p.y / u_screen.y * 2.0, 0.0, 1.0);' +
        '}',
        'precision mediump float; uniform sampler2D u_picture; uniform float u_alpha; varying vec2 v_uv;' +
        'void main() { vec4 c = texture2D(u_picture, v_uv); gl_FragColor = vec4(c.rgb, c.a * u_alpha); }');
    var at = {
        skyCorner: gl.getAttribLocation(sky, 'a_corner'),
        corner: gl.getAttribLocation(sprite, 'a_corner'),
        centre: gl.getUniformLocation(sprite, 'u_centre'),
        size: gl.getUniformLocation(sprite, 'u_size'),
        turn: gl.getUniformLocation(sprite, 'u_turn'),
        screen: gl.getUniformLocation(sprite, 'u_screen'),
        picture: gl.getUniformLocation(sprite, 'u_picture'),
        alpha: gl.getUniformLocation(sprite, 'u_alpha'),
    };
    var square = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, square);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);

    function texture() {
        var t = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, t);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        return t;
    }
    // A picture file becomes a texture at its first use after it has loaded.
    function picture(name) {
        var entry = { image: new Image(), texture: null, loaded: false };
        entry.image.onload = function () { entry.loaded = true; };
        entry.image.onerror = function () { console.error('sample: ' + name + ' did not load'); };
        entry.image.src = base + name;
        return entry;
    }
    function textureOf(entry) {
        if (!entry.loaded)
            return null;
        if (!entry.texture) {
            entry.texture = texture();
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, entry.image);
        }
        return entry.texture;
    }
    var starPicture = picture('star.png'), ringPicture = picture('ring.png');
    var tap = new Audio(base + 'tap.wav');

    // ---- The game ----
    var STARS = 5, STAR = 44, RING_MS = 400;
    var seed = 20261216;
    function random() {  // the same stars on every run (products stay exact in a double)
        seed = seed * 16807 % 2147483647;
        return seed / 2147483647;
    }
    var stars = [];
    for (var i = 0; i < STARS; i++) {
        stars.push({ x: 0, y: -STAR - 40 - i * 150, speed: 0.07 + 0.012 * i, spin: (i % 2 ? -1 : 1) * 0.0015 });
        stars[i].x = STAR + random() * (W - 2 * STAR);
    }
    function respawn(s) {
        s.x = STAR + random() * (W - 2 * STAR);
        s.y = -STAR;
    }
    var rings = [];  // {x, y, born}

    var score = 0, best = parseInt(localStorage.getItem('sample.best') || '0', 10) || 0;
    console.log('sample: best score ' + best);
    var player = null, orders = 0, note = '', noteUntil = 0;
    var button = { w: 240, h: 46 };
    button.x = (W - button.w) / 2;
    button.y = H - button.h - 28;

    // ---- The 2D canvas: score line, hint and pay button, redrawn when they change ----
    var hud = document.createElement('canvas');
    hud.width = canvas.width;
    hud.height = canvas.height;
    var ctx = hud.getContext('2d');
    var hudTexture = null, hudDirty = true, iconShown = false;
    var FONT = '"PingFang SC", sans-serif';
    function buttonText() {
        if (!sdkWanted)
            return '支付：无 SDK · Pay: no SDK';
        return player ? '支付 ¥6 · Pay' : '登录中 Signing in…';
    }
    function roundRect(x, y, w, h, r) {
        ctx.beginPath();
        ctx.moveTo(x + r, y);
        ctx.arc(x + w - r, y + r, r, -Math.PI / 2, 0);
        ctx.arc(x + w - r, y + h - r, r, 0, Math.PI / 2);
        ctx.arc(x + r, y + h - r, r, Math.PI / 2, Math.PI);
        ctx.arc(x + r, y + r, r, Math.PI, Math.PI * 1.5);
        ctx.closePath();
    }
    function drawHud(now) {
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.clearRect(0, 0, hud.width, hud.height);
        ctx.scale(ratio, ratio);
        ctx.fillStyle = 'rgba(0, 0, 0, 0.35)';
        ctx.fillRect(0, 0, W, 48);
        var left = 14;
        if (iconShown) {
            // The runtime draws pictures with the fill colour's alpha: an opaque fill shows them whole.
            ctx.fillStyle = '#ffffff';
            ctx.drawImage(starPicture.image, 12, 12, 24, 24);
            left = 44;
        }
        ctx.fillStyle = '#ffffff';
        ctx.textBaseline = 'middle';
        ctx.textAlign = 'left';
        ctx.font = '18px ' + FONT;
        ctx.fillText('得分 Score ' + score + '   最高 Best ' + best, left, 24);
        ctx.textAlign = 'center';
        ctx.font = '14px ' + FONT;
        ctx.fillStyle = '#c8d2ff';
        ctx.fillText(now < noteUntil ? note : '点星星得分 · Tap the stars', W / 2, button.y - 20);
        roundRect(button.x, button.y, button.w, button.h, 12);
        ctx.fillStyle = sdkWanted && player ? '#ff8a1f' : '#5a6480';
        ctx.fill();
        ctx.fillStyle = '#ffffff';
        ctx.font = '16px ' + FONT;
        ctx.fillText(buttonText(), W / 2, button.y + button.h / 2);
        hudDirty = false;
        if (!hudTexture)
            hudTexture = texture();
        gl.bindTexture(gl.TEXTURE_2D, hudTexture);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, hud);
    }
    function say(text, now) {
        note = text;
        noteUntil = now + 2000;
        hudDirty = true;
    }

    // ---- Touches ----
    var clock = 0;  // the last frame's time, ms since the first
    function pay() {
        if (!sdkWanted) {
            say('没有 SDK，不能支付 · The SDK is absent', clock);
            return;
        }
        if (!player) {
            say('请先登录 · Sign in first', clock);
            return;
        }
        orders += 1;
        window.ExternalInterface.call('@onClickPay', JSON.stringify({
            order_id: 'sample-' + Date.now() + '-' + orders, goods_desc: '60 星星 Stars', goods_name2: '星星',
            count: 1, amount: 6, server_id: '1', server_name: '样例服', role_id: 'sample-role',
            role_name: '摘星人', role_level: '1',
        }));
        say('支付中心已打开 · Pay centre asked', clock);
    }
    canvas.addEventListener('touchstart', function (event) {
        var touches = event.changedTouches || [];
        for (var i = 0; i < touches.length; i++) {
            var x = touches[i].clientX, y = touches[i].clientY;
            tap.currentTime = 0;
            tap.play();
            if (x >= button.x && x <= button.x + button.w && y >= button.y && y <= button.y + button.h) {
                pay();
                continue;
            }
            for (var k = 0; k < stars.length; k++) {
                var s = stars[k];
                if (Math.abs(x - s.x) <= STAR * 0.7 && Math.abs(y - s.y) <= STAR * 0.7) {
                    rings.push({ x: s.x, y: s.y, born: clock });
                    respawn(s);
                    score += 1;
                    if (score > best) {
                        best = score;
                        try {
                            localStorage.setItem('sample.best', String(best));
                        } catch (e) {
                            console.error('sample: the best score is not kept: ' + e.name);
                        }
                    }
                    console.log('sample: caught a star, score ' + score);
                    hudDirty = true;
                    break;
                }
            }
        }
    });

    // ---- The shell and the SDK ----
    window.onInitializeComplete = function () {
        if (sdkWanted)
            window.ExternalInterface.call('@onClickLogin', '');
    };
    window.onUserInfo = function (value) {
        try {
            player = JSON.parse(value);
        } catch (e) {
            return;
        }
        console.log('sample: signed in');
        window.ExternalInterface.call('@reportInfo', JSON.stringify({
            zone_id: '1', server_name: '样例服', role_id: 'sample-role', role_name: '摘星人', role_level: '1',
            vip_level: '0', money_yb: '0', party_name: '',
        }));
        hudDirty = true;
    };
    window.onLogout = function () {
        player = null;
        hudDirty = true;
        if (sdkWanted)
            window.ExternalInterface.call('@onClickLogin', '');
    };
    window.ExternalInterface.call('@initializationSDK', '');

    // ---- Each frame ----
    function drawSprite(tex, x, y, w, h, angle, alpha) {
        gl.bindTexture(gl.TEXTURE_2D, tex);
        gl.uniform2f(at.centre, x, y);
        gl.uniform2f(at.size, w, h);
        gl.uniform2f(at.turn, Math.cos(angle), Math.sin(angle));
        gl.uniform1f(at.alpha, alpha);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }
    var first = -1, last = 0;
    function frame(ms) {
        if (first < 0)
            first = ms;
        var now = ms - first, dt = now - last;
        last = now;
        clock = now;
        for (var i = 0; i < stars.length; i++) {
            stars[i].y += stars[i].speed * dt;
            if (stars[i].y > H + STAR)
                respawn(stars[i]);
        }
        while (rings.length && now - rings[0].born > RING_MS)
            rings.shift();
        if (!iconShown && now >= 1000 && starPicture.loaded) {
            iconShown = true;
            hudDirty = true;
        }
        if (noteUntil && now >= noteUntil) {
            noteUntil = 0;
            hudDirty = true;
        }
        if (hudDirty)
            drawHud(now);

        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.disable(gl.BLEND);
        gl.useProgram(sky);
        gl.bindBuffer(gl.ARRAY_BUFFER, square);
        gl.enableVertexAttribArray(at.skyCorner);
        gl.vertexAttribPointer(at.skyCorner, 2, gl.FLOAT, false, 0, 0);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);

        gl.enable(gl.BLEND);
        // The drawing buffer stays opaque: colours blend, alpha only adds up.
        gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
        gl.useProgram(sprite);
        gl.enableVertexAttribArray(at.corner);
        gl.vertexAttribPointer(at.corner, 2, gl.FLOAT, false, 0, 0);
        gl.uniform2f(at.screen, W, H);
        gl.uniform1i(at.picture, 0);
        gl.activeTexture(gl.TEXTURE0);
        var starTexture = null;
        for (var k = 0; k < stars.length; k++) {
            var s = stars[k];
            if (s.y < -STAR / 2 || s.y > H + STAR / 2)
                continue;
            starTexture = starTexture || textureOf(starPicture);
            if (starTexture)
                drawSprite(starTexture, s.x, s.y, STAR, STAR, now * s.spin, 1);
        }
        for (var r = 0; r < rings.length; r++) {
            var ringTexture = textureOf(ringPicture), age = (now - rings[r].born) / RING_MS;
            if (ringTexture)
                drawSprite(ringTexture, rings[r].x, rings[r].y, STAR * (1 + age), STAR * (1 + age), 0, 1 - age);
        }
        drawSprite(hudTexture, W / 2, H / 2, W, H, 0, 1);
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
})();
