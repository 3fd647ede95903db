// A fixture game that talks to the shell the way a game does: it asks for the SDK's start, signs
// in, switches accounts, then sends a payment whose JSON is cut short. Each answer from the shell
// is logged (never the token) and moves it on. It draws nothing itself: the host's sample canvas
// draws every frame, so the runtime reports "running".
(function () {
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
