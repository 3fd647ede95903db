// A fixture game that talks to the shell the way a game does: it asks for the SDK's start, signs in,
// switches accounts, then sends a payment whose JSON is cut short, and draws a frame every tick so
// that the runtime reports "running". Each answer from the shell is logged and moves it on.
(function () {
    var call = function (name, value) { window.ExternalInterface.call(name, value); };
    var logouts = 0;

    window.onInitializeComplete = function (value) {
        console.log('fixture: onInitializeComplete ' + value);
        call('@onClickLogin', '');
    };
    window.onUserInfo = function (value) {
        console.log('fixture: onUserInfo ' + value);
        call('@SwitchAccount', '');
    };
    window.onLogout = function () {
        logouts += 1;
        console.log('fixture: onLogout ' + logouts);
        if (logouts === 1)
            call('@onClickPay', '{"order_id": "cp-1", "amount": ');
    };
    window.sendToJS = function (value) { console.log('fixture: sendToJS ' + value); };

    var canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 64;
    document.body.appendChild(canvas);
    var context = canvas.getContext('2d');
    var frame = 0;
    function draw() {
        frame += 1;
        context.fillStyle = frame % 2 ? '#3060c0' : '#c06030';
        context.fillRect(0, 0, canvas.width, canvas.height);
        requestAnimationFrame(draw);
    }
    requestAnimationFrame(draw);
    call('@initializationSDK', '');
})();
