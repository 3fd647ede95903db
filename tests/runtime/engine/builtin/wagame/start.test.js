// The adapter alone (mode 1), after it started the stub game of package/.
(function () {
    var T = VelmoTest;
    var seen = GameGlobal.startSeen;

    T.test('the game ran from its package, after the native object went', function () {
        T.ok(seen !== undefined, 'game.js ran');
        T.eq(seen.nativeObject, 'undefined');
        T.eq(typeof velmo_native, 'undefined');
        T.eq(GameGlobal.GameGlobal, GameGlobal, 'GameGlobal is the global object');
        T.eq(GameGlobal.wx, wx);
        T.same(seen.shows, [{}], 'show once, with the launch options');
    });

    T.test('require resolves, caches, and hands partial exports to a cycle', function () {
        T.same(seen.b, { a: 'lib/a', c: 'c', file: 'lib/b' }, './a.js from lib/b and /c from the root');
        T.eq(seen.bAgain, true, 'one module per id');
        T.same(seen.self, { early: 1, sawEarly: 1, same: true });
        T.eq(seen.missing, 'module "missing.js" is not defined');
        T.eq(seen.outside, 'module "outside.js" is not defined', 'nothing above the root');
        T.eq(seen.thisInModule, true);
    });

    T.test('the shell\'s answer from the run\'s input reaches the task', function () {
        T.advance(1);
        T.same(seen.modal, { confirm: true });
    });

    T.test('wx is read-only for the game', function () {
        T.eq(seen.showModalKept, 'function');
        T.eq(wx.customPromise, undefined);
        T.same(wx.env, { USER_DATA_PATH: 'user://user' });
    });

    T.test('the adapter alone installs the timers, frames and Promise', function () {
        var order = [];
        requestAnimationFrame(function () { order.push('frame'); });
        setTimeout(function () { order.push('timer'); }, 0);
        Promise.resolve(1).then(function (v) { order.push('promise ' + v); });
        var cancelled = requestAnimationFrame(function () { order.push('cancelled'); });
        cancelAnimationFrame(cancelled);
        T.advance(2);
        T.same(order.sort(), ['frame', 'promise 1', 'timer']);
        T.eq(typeof clearTimeout, 'function');
        T.eq(typeof setInterval, 'function');
        T.eq(eval, null);
    });

    T.test('sharedCanvas and the main canvas', function () {
        T.ok(sharedCanvas === wx.getOpenDataContext().canvas);
        T.eq(seen.mainCanvasWidth, wx.getSystemInfoSync().windowWidth, 'the first is the main canvas, the window\'s size');
        var later = wx.createCanvas();
        T.eq(later.width, 300, 'later canvases are offscreen ones of the default size');
        T.eq(typeof later.toTempFilePath, 'function');
    });

    T.finish();
})();
