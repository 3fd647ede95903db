// A fixture game that talks to the shell the way a game does: it asks for the SDK's start, signs
// in, switches accounts, then sends a payment whose JSON is cut short. Each answer from the shell
// is logged (never the token) and moves it on. Every frame it clears its WebGL canvas to one
// colour (0.25, 0.5, 0.75), so the runtime reports "running" at the first frame.
(function () {
    var canvas = velmo_native.createCanvas(true);
    canvas.width = window.innerWidth * window.devicePixelRatio;
    canvas.height = window.innerHeight * window.devicePixelRatio;
    velmo_native.setCanvasStyleWidth(window.innerWidth);
    velmo_native.setCanvasStyleHeight(window.innerHeight);
    var gl = velmo_native.getContext(canvas, 1, 15);
    function frame() {
        gl.clearColor(0.25, 0.5, 0.75, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);

    var call = function (name, value) { window.ExternalInterface.call(name, value); };
    var logouts = 0;

    window.onInitializeComplete = function (value) {
        console.log('fixture: onInitializeComplete ' + value);
        call('@onClickLogin', '');
    };
    window.onUserInfo = function (value) {
        console.log('fixture: onUserInfo uid ' + JSON.parse(value).uid);
        call('@SwitchAccount', '');
    };
    window.onLogout = function () {
        logouts += 1;
        console.log('fixture: onLogout ' + logouts);
        if (logouts === 1)
            call('@onClickPay', '{"order_id": "cp-1", "amount": ');
    };
    window.sendToJS = function (value) { console.log('fixture: sendToJS ' + value); };

    call('@initializationSDK', '');
})();
