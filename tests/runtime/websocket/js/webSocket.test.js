// The window's WebSocket inside the running game, against the loopback servers that
// runSocketTest.mjs started (tests/support/webSocketServers.mjs); their ports arrive as options.
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    function port(name) {
        return N.getOption('test.' + name + 'Port');
    }
    function url(server, path, host) {
        return (server.indexOf('wss') === 0 ? 'wss' : 'ws') + '://' + (host || '127.0.0.1') + ':' + port(server) + path;
    }

    // A socket whose events are recorded: {type, data, code, reason, ...} in order.
    function recorded(target, protocols) {
        var socket = protocols === undefined ? new WebSocket(target) : new WebSocket(target, protocols);
        var events = [];
        ['open', 'message', 'error', 'close'].forEach(function (type) {
            socket.addEventListener(type, function (event) {
                events.push({ type: event.type, data: event.data, code: event.code, reason: event.reason,
                    origin: event.origin, ports: event.ports, source: event.source, target: event.target,
                    readyState: socket.readyState });
            });
        });
        return { socket: socket, events: events };
    }
    function types(events) {
        return events.map(function (e) { return e.type; });
    }
    function closed(r) {
        return r.events.length > 0 && r.events[r.events.length - 1].type === 'close';
    }
    function bytes(buffer) {
        return Array.prototype.slice.call(new Uint8Array(buffer));
    }

    T.test('the class and its constants', function* () {
        T.same([WebSocket.CONNECTING, WebSocket.OPEN, WebSocket.CLOSING, WebSocket.CLOSED], [0, 1, 2, 3]);
        var r = recorded(url('plain', '/echo'));
        T.same([r.socket.CONNECTING, r.socket.OPEN, r.socket.CLOSING, r.socket.CLOSED], [0, 1, 2, 3]);
        T.eq(r.socket.readyState, 0);
        T.eq(r.socket.binaryType, 'arraybuffer');
        yield T.until(function () { return r.events.length > 0; }, 'open');
        T.eq(r.socket.readyState, 1);
        r.socket.close();
        yield T.until(function () { return closed(r); }, 'close');
        T.eq(r.socket.readyState, 3);
    });

    T.test('text, an ArrayBuffer, a DataView and 64 KiB come back byte for byte', function* () {
        var r = recorded(url('plain', '/echo'));
        var onopenCalls = 0;
        r.socket.onopen = function (event) { onopenCalls++; T.eq(event.target, r.socket); };
        yield T.until(function () { return r.events.length > 0; }, 'open');
        T.eq(onopenCalls, 1, 'the on-property runs too');
        var text = 'hello \u4e16\u754c\u0000!';
        var all = new Uint8Array(256);
        for (var i = 0; i < 256; i++)
            all[i] = i;
        var backing = new Uint8Array([9, 9, 9, 1, 2, 3, 250, 9]);
        var big = new Array(64 * 1024 + 1).join('x');
        r.socket.send(text);
        r.socket.send(all.buffer);
        r.socket.send(new DataView(backing.buffer, 3, 4));
        r.socket.send(big);
        yield T.until(function () { return r.events.length >= 5; }, 'the echoes');
        var messages = r.events.slice(1);
        T.same(types(messages), ['message', 'message', 'message', 'message']);
        T.eq(messages[0].data, text);
        T.eq(messages[0].data.length, 10, 'nothing cut at the NUL');
        T.ok(messages[1].data instanceof ArrayBuffer, 'binary arrives as an ArrayBuffer');
        T.same(bytes(messages[1].data), Array.prototype.slice.call(all));
        T.same(bytes(messages[2].data), [1, 2, 3, 250], 'the DataView sends the bytes it views');
        T.eq(messages[3].data, big);
        T.same([messages[0].origin, messages[0].ports, messages[0].source === r.socket], ['local', -1, true]);
        r.socket.close();
        yield T.until(function () { return closed(r); }, 'close');
    });

    T.test('close(4001, "bye") reaches the server and the close event', function* () {
        var r = recorded(url('plain', '/echo'));
        yield T.until(function () { return r.events.length > 0; }, 'open');
        r.socket.close(4001, 'bye');
        r.socket.send('after close: never sent');
        yield T.until(function () { return closed(r); }, 'close');
        var close = r.events[r.events.length - 1];
        T.same([close.code, close.reason, r.socket.readyState], [4001, 'bye', 3]);
        var report = recorded(url('plain', '/report'));
        yield T.until(function () { return report.events.length >= 2; }, 'the report');
        T.same(JSON.parse(report.events[1].data), { code: 4001, reason: 'bye' });
        report.socket.close();
        yield T.until(function () { return closed(report); }, 'the report closing');
    });

    T.test('the server\'s close frame reaches the close event', function* () {
        var cases = [['/close?code=4002&reason=why', 4002, 'why'], ['/closeNoCode', 1005, '']];
        for (var i = 0; i < cases.length; i++) {
            var c = cases[i];
            var r = recorded(url('plain', c[0]));
            yield T.until(function () { return closed(r); }, c[0]);
            T.same(types(r.events), ['open', 'close'], c[0]);
            T.same([r.events[1].code, r.events[1].reason], [c[1], c[2]], c[0]);
        }
    });

    T.test('a server that requires the subprotocol "chat" accepts the offer', function* () {
        var offers = [['chat'], 'chat', ['superchat', 'chat']];
        for (var i = 0; i < offers.length; i++) {
            var protocols = offers[i];
            var r = recorded(url('plain', '/chat'), protocols);
            yield T.until(function () { return r.events.length >= 2; }, 'the chosen protocol');
            T.same(types(r.events), ['open', 'message'], JSON.stringify(protocols));
            T.eq(r.events[1].data, 'protocol:chat');
            r.socket.close();
            yield T.until(function () { return closed(r); }, 'close');
        }
        var refused = recorded(url('plain', '/chat'));
        yield T.until(function () { return closed(refused); }, 'the refusal');
        T.same(types(refused.events), ['error', 'close']);
    });

    T.test('a refused port gives error, then close 1005', function* () {
        var r = recorded(url('refused', '/'));
        var onerror = 0;
        r.socket.onerror = function () { onerror++; };
        yield T.until(function () { return closed(r); }, 'the failure');
        T.same(types(r.events), ['error', 'close']);
        T.eq(r.events[0].readyState, 3, 'readyState 3 from the error on');
        T.same([r.events[1].code, r.events[1].reason], [1005, '']);
        T.eq(onerror, 1);
    });

    T.test('wss: the test authority trusted through the setting, only for the certificate\'s name', function* () {
        var cases = [
            ['wssUntrusted', 'localhost', false],
            ['wssTrusted', 'localhost', true],
            ['wssTrusted', '127.0.0.1', false],
        ];
        for (var i = 0; i < cases.length; i++) {
            var c = cases[i];
            var what = c[0] + ' as ' + c[1];
            var r = recorded(url(c[0], '/echo', c[1]));
            yield T.until(function () { return r.events.length > 0; }, what);
            if (c[2]) {
                T.eq(r.events[0].type, 'open', what);
                r.socket.send('over TLS');
                yield T.until(function () { return r.events.length >= 2; }, what + ' echo');
                T.eq(r.events[1].data, 'over TLS', what);
                r.socket.close(1000, 'done');
            }
            yield T.until(function () { return closed(r); }, what + ' close');
            if (c[2])
                T.same([r.events[2].code, r.events[2].reason], [1000, 'done'], what);
            else
                T.same([types(r.events), r.events[1].code], [['error', 'close'], 1005], what);
        }
    });

    T.test('a flood far past the socket\'s backlog bound arrives whole and in order', function* () {
        // The run bounds a socket's backlog to 16 messages: its reading stops and starts again
        // hundreds of times over.
        T.eq(N.getOption('webSocketBacklogMessages'), '16');
        var count = 5000;
        var socket = new WebSocket(url('plain', '/flood?count=' + count + '&bytes=100'));
        var received = 0;
        var faults = [];
        var closedCode = null;
        socket.onmessage = function (event) {
            var expected = String(received).padStart(8, '0');
            if (event.data.slice(0, 8) !== expected || event.data.length !== 100)
                faults.push(received + ': ' + event.data.slice(0, 8));
            received++;
        };
        socket.onclose = function (event) { closedCode = event.code; };
        yield T.until(function () { return received >= count || closedCode !== null; }, 'the flood');
        T.same([received, faults.slice(0, 5)], [count, []]);
        socket.close(1000, 'done');
        yield T.until(function () { return closedCode !== null; }, 'close');
    });

    T.test('a server that never stops sending leaves the frames going, every message once and in order', function* () {
        // The handler is slower than the server (it takes a 6 KB record apart 30 times), so the
        // socket always has more by the time it ends: a frame runs what waited when it began, and
        // what arrives meanwhile waits for the next frame.
        var record = JSON.stringify(Array.from({ length: 100 }, function (_, i) {
            return { id: i, name: 'unit' + i, x: i * 1.5, y: i * 2.25, hp: 100 - i };
        }));
        var socket = new WebSocket(url('plain', '/stream'));
        var received = 0;
        var faults = [];
        var ended = false;
        var closedCode = null;
        socket.onmessage = function (event) {
            if (event.data === 'end') {
                ended = true;
                return;
            }
            var n = JSON.parse(event.data).n;
            for (var i = 0; i < 30; i++)
                JSON.parse(record);
            if (n !== received)
                faults.push(received + ': ' + n);
            received++;
        };
        socket.onclose = function (event) { closedCode = event.code; };
        yield T.until(function () { return received > 0 || closedCode !== null; }, 'the first message');
        var frames = 0;
        yield T.until(function () { return ++frames > 30 || ended || closedCode !== null; }, '30 frames');
        T.same([ended, closedCode, faults.slice(0, 5)], [false, null, []], 'the server still sending after 30 frames');
        socket.close(1000, 'done');
        yield T.until(function () { return closedCode !== null; }, 'close');
    });

    // socket.io-client (npm), evaluated before this file, as a real client of the class.
    T.test('socket.io-client connects, emits with an acknowledgement and gets a binary event', function* () {
        // The run's clock is stepped: socket.io's own 20 s connect timeout passed in 1,200 frames,
        // before a loaded machine had opened the socket; the wait's real-time bound is the bound
        // (the longest delay a timer takes here).
        var socket = io('http://127.0.0.1:' + port('socketIo'),
            { transports: ['websocket'], reconnection: false, timeout: 2147483647 });
        var got = {};
        socket.on('connect', function () { got.connected = true; });
        socket.on('connect_error', function (error) { got.error = String(error && error.message); });
        socket.on('binary', function (data, label) { got.binary = data; got.label = label; });
        yield T.until(function () { return got.connected || got.error !== undefined; }, 'the connection');
        T.eq(got.error, undefined);
        socket.emit('hello', 'world', function (answer) { got.ack = answer; });
        yield T.until(function () { return got.ack !== undefined && got.binary !== undefined; }, 'the answers');
        T.eq(got.ack, 'ack:world');
        T.ok(got.binary instanceof ArrayBuffer, 'binary events arrive as ArrayBuffer');
        T.same([bytes(got.binary), got.label], [[1, 2, 3, 255], 'label']);
        socket.disconnect();
    });

    T.finish();
})();
