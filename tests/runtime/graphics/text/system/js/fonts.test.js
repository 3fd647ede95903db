// The native API's font functions inside the running game, with the fonts system the hosts
// install: line heights of the system's families and the bundle's aliases, and gameLoadFont's
// answer when the game's file system does not resolve the path.
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    function near(actual, expected, tolerance, what) {
        T.ok(Math.abs(actual - expected) <= tolerance, what + ': ' + actual + ' is not within ' + tolerance + ' of ' + expected);
    }

    T.test('getTextHeight is the font\'s ascent plus descent at the size', function () {
        // DejaVu Sans: 1901 + 483 of 2048 units; Noto Sans CJK: 1160 + 288 of 1000.
        near(N.getTextHeight('sans-serif', 'Hg', 32, false, false), 32 * 2384 / 2048, 0.01, 'sans-serif');
        near(N.getTextHeight('PingFang SC', '', 20, false, false), 20 * 1.448, 0.01, 'PingFang SC');
        near(N.getTextHeight('微软雅黑', '', 20, true, false), 20 * 1.448, 0.01, 'a Windows name, bold');
        T.eq(N.getTextHeight('sans-serif', 'x', 0, false, false), 0, 'size 0');
        T.eq(N.getTextHeight('sans-serif', 'x', -5, false, false), 0, 'a negative size');
        T.eq(N.getTextHeight(), 0, 'no arguments: size 0');
    });

    T.test('gameLoadFont answers JSON with the name and the local path', function () {
        var answer = JSON.parse(N.gameLoadFont('fonts/missing.ttf'));
        T.same(Object.keys(answer), ['name', 'path']);
        T.eq(answer.name, '', 'nothing to load');
        T.eq(N.gameLoadFont('/etc/passwd').indexOf('"name":""'), 1, 'no file outside the game');
    });

    T.finish();
})();
