// The game of the SDK walk: it asks for the SDK's start, logs in, reports its role once the
// player is in, then asks for two payments at fixed times of its clock ("walk-1" 13.3 s and
// "walk-2" 20 s after it started: frames 800 and 1200 of a headless run's stepped clock), and logs
// every answer of the shell ("walk: ..."; never the token). It paints a plain ground with a band at
// the top, so the SDK's screens over it stand out in the pictures. The desktop walk's options:
// walk.ticker=1 paints a square at the band's left whose colour changes every frame (a frozen
// picture shows), walk.payments=tap asks for the next payment at each tap on the game instead of
// at fixed times.
(function () {
    var ratio = window.devicePixelRatio, canvas = velmo_native.createCanvas(true);
    velmo_native.setCanvasStyleWidth(window.innerWidth);
    velmo_native.setCanvasStyleHeight(window.innerHeight);
    canvas.width = window.innerWidth * ratio;
    canvas.height = window.innerHeight * ratio;
    var gl = velmo_native.getContext(canvas, 1, 15), band = 40 * ratio;

    // The payments, by seconds since the start; the walk's taps follow them.
    // The runtime option walk.payments=0 leaves them out (the desktop walk signs in only).
    var payments = velmo_native.getOption('walk.payments'), ticker = velmo_native.getOption('walk.ticker') === '1';
    var orders = payments === '0' ? [] : [
        {at: 13.3, order: {order_id: 'walk-1', amount: '6', goods_name2: '60钻石', goods_desc: '钻石', count: 1}},
        {at: 20, order: {order_id: 'walk-2', amount: '30', goods_name2: '300钻石', goods_desc: '钻石', count: 1}}
    ];
    var start = performance.now(), frames = 0;
    var role = {server_id: '1', server_name: '一区', role_id: 'r-7', role_name: '行者', role_level: '12',
                vip_level: '1', money_yb: '0', party_name: '无'};
    var call = function (name, value) { window.ExternalInterface.call(name, value); };

    function frame() {
        gl.clearColor(0.16, 0.42, 0.36, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.enable(gl.SCISSOR_TEST);
        gl.scissor(0, canvas.height - band, canvas.width, band);
        gl.clearColor(0.95, 0.75, 0.2, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        if (ticker) {
            gl.scissor(8 * ratio, canvas.height - 32 * ratio, 24 * ratio, 24 * ratio);
            gl.clearColor((frames * 37 % 256) / 255, 0.2, 0.6, 1);
            gl.clear(gl.COLOR_BUFFER_BIT);
        }
        gl.disable(gl.SCISSOR_TEST);
        ++frames;
        if (payments !== 'tap' && orders.length && performance.now() - start >= orders[0].at * 1000)
            pay();
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);

    function pay() {
        var order = orders.shift().order, asked = {};
        for (var k in role) asked[k] = role[k];
        for (var o in order) asked[o] = order[o];
        asked.ProdId = 'p-' + order.order_id;
        asked.ItemId = 'i-1';
        console.log('walk: pay ' + order.order_id);
        call('@onClickPay', JSON.stringify(asked));
    }
    if (payments === 'tap') {
        canvas.addEventListener('touchstart', function () {
            if (orders.length)
                pay();
        });
    }

    window.onInitializeComplete = function (value) {
        console.log('walk: onInitializeComplete ' + value);
        call('@onClickLogin', '');
    };
    window.onUserInfo = function (value) {
        var info = JSON.parse(value);
        console.log('walk: onUserInfo uid ' + info.uid + ' userName ' + info.userName);
        call('@reportInfo', JSON.stringify({zone_id: role.server_id, server_name: role.server_name,
                                            role_id: role.role_id, role_name: role.role_name,
                                            role_level: role.role_level, vip_level: role.vip_level,
                                            money_yb: role.money_yb, party_name: role.party_name}));
    };
    window.onLogout = function () { console.log('walk: onLogout'); };
    window.sendToJS = function (value) { console.log('walk: sendToJS ' + value); };

    call('@initializationSDK', '');
})();
