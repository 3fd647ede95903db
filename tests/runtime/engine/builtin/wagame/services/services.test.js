// The mini-game adapter's services inside the running game (mode 2): requests, downloads and
// uploads over recording stand-ins of the native transfers, sockets over a fake native socket,
// storage and files over the runtime's own, and images sharing one load.
(function () {
    'use strict';
    var T = VelmoTest;

    // Replaces functions of velmo_native.fs while body runs.
    function withFs(overrides, body) {
        var real = velmo_native.fs;
        velmo_native.fs = Object.assign({}, real, overrides);
        try {
            body();
        } finally {
            velmo_native.fs = real;
        }
    }

    // Options whose callbacks record "success", "fail" and "complete" with their results.
    function recorder() {
        var calls = [];
        return {
            calls: calls,
            success: function (r) { calls.push(['success', r]); },
            fail: function (r) { calls.push(['fail', r]); },
            complete: function (r) { calls.push(['complete', r.errMsg]); },
        };
    }

    // Runs frames until the timers of "later" turns have fired.
    function settle() {
        T.advance(3);
    }

    // Runs frames until done() holds. File tasks and image decodes finish on a pool worker first,
    // which a loaded machine may not run for a while: the bound is wall time, not a frame count.
    function settleUntil(done) {
        var limit = Date.now() + 60000;
        while (!done() && Date.now() < limit)
            T.advance(1);
    }

    // Runs frames until every recorder has an answer.
    function settleAll(recorders) {
        settleUntil(function () { return recorders.every(function (r) { return r.calls.length > 0; }); });
    }

    // ---- request ---------------------------------------------------------------------------------

    T.test('request: the body of a GET joins the URL as a query; other methods send it', function () {
        var cases = [
            // [options, url sent, method sent, body sent]
            [{ url: 'http://h/p', method: 'get', data: { a: 1, b: 2 } }, 'http://h/p?a=1&b=2', 'GET', ''],
            [{ url: 'http://h/p?q=0', data: { a: 1, b: 2 } }, 'http://h/p?q=0&a=1&b=2', 'GET', ''],
            [{ url: '?x', data: 'k=v' }, '?x?k=v', 'GET', ''],
            [{ url: 'http://h/p', data: {} }, 'http://h/p', 'GET', ''],
            [{ url: 'http://h/p', method: 'post', data: { a: 1 } }, 'http://h/p', 'POST', '{"a":1}'],
            [{ url: 'http://h/p', method: 'POST', data: { a: 'x y', 'b&': 2 },
               header: { 'Content-Type': 'Application/X-WWW-Form-Urlencoded' } },
             'http://h/p', 'POST', 'a=x%20y&b%26=2'],
            [{ url: 'http://h/p', method: 'PUT', data: { a: 1 } }, 'http://h/p', 'PUT', 'a=1'],
            [{ url: 'http://h/p', method: 'POST', data: 7 }, 'http://h/p', 'POST', '7'],
        ];
        cases.forEach(function (c, i) {
            var calls = T.stubNative('httpRequest', function () { return 3; });
            wx.request(c[0]);
            T.same(calls[0].slice(0, 4).concat([calls[0][6]]),
                [c[1], c[2], calls[0][2], c[3], 1000000], 'case ' + i);
        });
    });

    T.test('request: binary bodies go as they are, a DataView as the bytes it views', function () {
        var calls = T.stubNative('httpRequest', function () { return 3; });
        var buffer = new Uint8Array([1, 2, 3, 4]).buffer;
        wx.request({ url: 'http://h/b', method: 'POST', data: new DataView(buffer, 1, 2), responseType: 'arraybuffer' });
        T.ok(calls[0][3] instanceof Uint8Array, 'a Uint8Array');
        T.same(Array.from(calls[0][3]), [2, 3]);
        T.eq(calls[0][4], true, 'binary');
        wx.request({ url: 'http://h/b', method: 'POST', data: buffer });
        T.eq(calls[1][3], buffer);
        T.eq(calls[1][4], false);
    });

    T.test('request and downloadFile: their own time-out, else the default', function () {
        var calls = T.stubNative('httpRequest', function () { return 3; });
        [undefined, 2500, 0.5, -1, 'x', Infinity, 1e12].forEach(function (timeout) {
            wx.request({ url: 'http://h/p', timeout: timeout });
        });
        T.same(calls.map(function (c) { return c[6]; }), [1000000, 2500, 1, 1000000, 1000000, 1000000, 4294967295]);
        var started = [];
        withFs({ downloadFile: function (url, path, header, listener, timeout) { started.push(timeout); return 4; } }, function () {
            wx.downloadFile({ url: 'https://h/a.png' });
            wx.downloadFile({ url: 'https://h/a.png', timeout: 3000 });
        });
        T.same(started, [0, 3000]);
    });

    T.test('request: nothing happens without a url', function () {
        var calls = T.stubNative('httpRequest');
        T.eq(wx.request({}), undefined);
        T.eq(wx.request(), undefined);
        T.eq(calls.length, 0);
    });

    T.test('request: the header text; a header that cannot be read logs and sends none', function () {
        var calls = T.stubNative('httpRequest', function () { return 1; });
        var lines = T.captureConsole();
        wx.request({ url: 'http://h/', header: { 'Content-TYPE': 'text/plain', 'X-N': 5, 'X-U': undefined } });
        T.same(JSON.parse(calls[0][2]), { 'content-type': 'text/plain', 'X-N': '5', 'X-U': '[object undefined]' });
        var broken = {};
        Object.defineProperty(broken, 'X-B', { enumerable: true, get: function () { throw new Error('no'); } });
        wx.request({ url: 'http://h/', header: broken });
        T.eq(calls[1][2], '');
        T.same(lines.map(function (l) { return l.level + ':' + l.args.join(' '); }), ['error:parse header failed']);
    });

    T.test('request: the response is parsed only as JSON, and only when it is JSON', function () {
        var cases = [
            // [dataType, content type, data given to the game]
            [undefined, 'application/json; charset=utf-8', { k: 1 }],
            ['json', undefined, { k: 1 }],
            ['text', 'application/json', '{"k":1}'],
            ['json', 'text/html', '{"k":1}'],
            ['json', 'application/json', 'not json'],
        ];
        cases.forEach(function (c, i) {
            var body = c[2] === 'not json' ? 'not json' : '{"k":1}';
            T.stubNative('httpRequest', function (url, method, header, data, binary, listener) {
                var headers = {};
                if (c[1] !== undefined)
                    headers['Content-Type'] = c[1];
                listener.onHeader(JSON.stringify(headers), 201);
                listener.onSuccess(url, body);
                return 1;
            });
            var o = recorder();
            o.url = 'http://h/r';
            o.dataType = c[0];
            wx.request(o);
            T.eq(o.calls[0][0], 'success', 'case ' + i);
            T.same(o.calls[0][1].data, c[2], 'case ' + i);
            T.eq(o.calls[0][1].statusCode, 201);
            T.eq(o.calls[0][1].errMsg, 'request:ok');
            T.same(o.calls[1], ['complete', 'request:ok']);
        });
    });

    T.test('request: the task hears headers, aborts, and failures answer on a later turn', function () {
        var listener;
        var aborted = T.stubNative('abortNetworkTask');
        T.stubNative('httpRequest', function (url, method, header, data, binary, l) { listener = l; return 9; });
        var o = recorder();
        o.url = 'http://h/t';
        var task = wx.request(o);
        var heard = [];
        task.onHeadersReceived(function (r) { heard.push(r); });
        listener.onHeader('{"X-A":"1"}', 200);
        listener.onHeader('not json', 200);
        T.same(heard, [{ header: { 'X-A': '1' }, cookies: [] }, { header: {}, cookies: [] }]);
        task.abort();
        T.same(aborted, [[9]]);
        listener.onAbort();
        listener.onTimeout('{}');
        listener.onError('lost');
        T.eq(o.calls.length, 0, 'nothing at once');
        settle();
        T.same(o.calls.filter(function (c) { return c[0] === 'fail'; }).map(function (c) { return c[1].errMsg; }),
            ['request:fail abort', 'request:fail', 'lost']);
    });

    // ---- downloadFile and uploadFile ---------------------------------------------------------------

    T.test('downloadFile: only http and https are fetched; the url must be a string', function () {
        withFs({ downloadFile: function () { throw new Error('must not download'); } }, function () {
            var o = recorder();
            o.url = 'ftp://h/f.bin';
            T.eq(wx.downloadFile(o), undefined);
            T.same(o.calls[0], ['fail', { errMsg: 'downloadFile: fail protocol must be http or https' }]);
            var p = recorder();
            p.url = 5;
            wx.downloadFile(p);
            T.eq(p.calls[0][1].errMsg, 'parameter.url should be String instead of Number:fail');
        });
    });

    T.test('downloadFile: progress, headers, and the path under its own name', function () {
        var started = [];
        withFs({ downloadFile: function (url, path, header, listener) { started.push([url, path, header, listener]); return 4; } }, function () {
            var temp = recorder();
            temp.url = 'https://h/a.png';
            var task = wx.downloadFile(temp);
            var kept = recorder();
            kept.url = 'http://h/b.png';
            kept.filePath = 'user://user/b.png';
            wx.downloadFile(kept);
            T.same(started.map(function (s) { return s.slice(0, 3); }),
                [['https://h/a.png', '', '{}'], ['http://h/b.png', 'user://user/b.png', '{}']]);
            var progress = [];
            task.onProgressUpdate(function (p) { progress.push(p); });
            var listener = started[0][3];
            listener.onHeader('{"Content-Length":"10"}', 200);
            listener.onProgress(5, 10);
            listener.onProgress(3, 0);
            T.same(progress, [{ totalBytesWritten: 5, totalBytesExpectedToWrite: 10, progress: 50 },
                { totalBytesWritten: 3, totalBytesExpectedToWrite: 0, progress: 0 }]);
            listener.onSuccess('/disk/tmp_1.png', 'user://tmp/tmp_1.png');
            started[1][3].onHeader('{}', 200);
            started[1][3].onSuccess('/disk/b.png', 'user://user/b.png');
            settle();
            T.same(temp.calls[0], ['success', { cookies: [], header: { 'Content-Length': '10' }, statusCode: 200,
                tempFilePath: 'user://tmp/tmp_1.png', errMsg: 'downloadFile:ok' }]);
            T.same(kept.calls[0][1].filePath, 'user://user/b.png');
            T.eq(kept.calls[0][1].tempFilePath, undefined);
        });
    });

    T.test('uploadFile: incomplete options throw; the form that cannot be JSON logs', function () {
        T.eq(T.thrown(function () { wx.uploadFile({ url: 'http://h/u', name: 'f' }); }).message, 'uploadFile param incomplete');
        var started = [];
        withFs({ uploadFile: function () { started.push(Array.prototype.slice.call(arguments)); return 2; } }, function () {
            var lines = T.captureConsole();
            var cyclic = {};
            cyclic.self = cyclic;
            var o = recorder();
            Object.assign(o, { url: 'http://h/u', filePath: 'user://user/a.txt', name: 'file', formData: cyclic });
            wx.uploadFile(o);
            T.same(started[0].slice(0, 5), ['http://h/u', 'user://user/a.txt', 'file', '{}', '']);
            T.same(lines.map(function (l) { return l.args.join(' '); }), ['parse formData failed']);
            started[0][5].onHeader('{"X":"y"}');
            started[0][5].onSuccess('done');
            settle();
            T.same(o.calls[0], ['success', { data: 'done', header: { X: 'y' }, cookies: [], statusCode: 200, errMsg: 'uploadFile:ok' }]);
        });
    });

    // ---- sockets ---------------------------------------------------------------------------------

    // A stand-in for the native socket class that records open, send and close.
    function useFakeSockets() {
        var sockets = [];
        function FakeSocket() {
            this.sent = [];
            this.closed = [];
            sockets.push(this);
        }
        FakeSocket.prototype.open = function (url, protocols, callbacks) {
            this.url = url;
            this.protocols = protocols;
            this.callbacks = callbacks;
        };
        FakeSocket.prototype.send = function (data) { this.sent.push(data); };
        FakeSocket.prototype.close = function (code, reason) { this.closed.push([code, reason]); };
        T.stubNative('WebSocket');
        velmo_native.WebSocket = FakeSocket;
        return sockets;
    }

    T.test('socket: send before open fails; close without a code closes with 1005', function () {
        var sockets = useFakeSockets();
        var o = recorder();
        o.url = 'ws://127.0.0.1:1/s';
        o.protocols = ['a', 'b'];
        var task = wx.connectSocket(o);
        T.same(o.calls[0], ['success', { errMsg: 'connectSocket:ok', socketTaskId: o.calls[0][1].socketTaskId }]);
        T.eq(sockets[0].protocols, 'a,b');
        T.eq(task.readyState, task.CONNECTING);
        var send = recorder();
        send.data = 'early';
        task.send(send);
        T.same(send.calls[0], ['fail', { errMsg: 'SocketTask.send:fail SocketTask.readState is not OPEN' }]);
        var events = [];
        task.onOpen(function (e) { events.push(['open', e]); });
        task.onClose(function (e) { events.push(['close', e]); });
        sockets[0].callbacks.onOpen();
        T.eq(task.readyState, 1);
        wx.sendSocketMessage({ data: 'hello' });
        T.same(sockets[0].sent, ['hello']);
        var close = recorder();
        wx.closeSocket(close);
        T.eq(task.readyState, 2);
        T.same(sockets[0].closed, [[1005, '']]);
        T.same(close.calls[0], ['success', { errMsg: 'closeSocket:ok' }]);
        sockets[0].callbacks.onClose();
        T.same(events, [['open', {}], ['close', { code: 1005, reason: '' }]]);
        T.eq(task.readyState, 3);
        // No current socket any more: the socket functions do nothing.
        wx.sendSocketMessage({ data: 'late' });
        T.same(sockets[0].sent, ['hello']);
    });

    T.test('socket: the close event carries the game\'s code, else the peer\'s, else 1005', function () {
        var cases = [
            // [close options or null for none, the peer's close arguments, close event]
            [{ code: 3001, reason: 'done' }, [1000, 'peer'], { code: 3001, reason: 'done' }],
            [null, [4000, 'bye'], { code: 4000, reason: 'bye' }],
            [null, [], { code: 1005, reason: '' }],
            [{ code: 1000 }, [], { code: 1000, reason: '' }],
        ];
        cases.forEach(function (c, i) {
            var sockets = useFakeSockets();
            var task = wx.connectSocket({ url: 'ws://127.0.0.1:1/' });
            var heard = [];
            task.onClose(function (e) { heard.push(e); });
            sockets[0].callbacks.onOpen();
            if (c[0])
                task.close(c[0]);
            sockets[0].callbacks.onClose.apply(null, c[1]);
            T.same(heard, [c[2]], 'case ' + i);
        });
    });

    T.test('socket: messages and errors reach the task', function () {
        var sockets = useFakeSockets();
        var task = wx.connectSocket({ url: 'ws://127.0.0.1:1/' });
        var heard = [];
        task.onMessage(function (e) { heard.push(['message', e.data]); });
        task.onError(function (e) { heard.push(['error', e.errMsg]); });
        sockets[0].callbacks.onOpen();
        sockets[0].callbacks.onMsg('m1');
        sockets[0].callbacks.onError();
        T.same(heard, [['message', 'm1'], ['error', '']]);
        T.eq(task.readyState, 3);
        var send = recorder();
        task.send(send);
        T.eq(send.calls[0][0], 'fail');
    });

    T.test('the services\' objects keep their methods', function () {
        useFakeSockets();
        var lines = T.captureConsole();
        var socket = wx.connectSocket({ url: 'ws://127.0.0.1:1/' });
        var send = socket.send;
        socket.send = null;
        var manager = wx.getFileSystemManager();
        var readFileSync = manager.readFileSync;
        manager.readFileSync = null;
        var audio = wx.createInnerAudioContext();
        var play = audio.play;
        audio.play = null;
        T.eq(socket.send, send);
        T.eq(manager.readFileSync, readFileSync);
        T.eq(audio.play, play);
        T.same(lines.map(function (l) { return l.args.join(' '); }),
            ['try to set readonly send', 'try to set readonly readFileSync', 'try to set readonly play']);
        audio.destroy();
    });

    // ---- storage ---------------------------------------------------------------------------------

    T.test('storage: values are JSON texts; a missing key is ""; undefined is stored as ""', function () {
        wx.clearStorageSync();
        T.eq(wx.getStorageSync('missing'), '');
        wx.setStorageSync('u', undefined);
        T.eq(velmo_native.localStorageGetItem('u'), '""');
        T.eq(wx.getStorageSync('u'), '');
        wx.setStorageSync('o', { a: [1, 'x'] });
        T.eq(velmo_native.localStorageGetItem('o'), '{"a":[1,"x"]}');
        T.same(wx.getStorageSync('o'), { a: [1, 'x'] });
        velmo_native.localStorageSetItem('bad', '{');
        var lines = T.captureConsole();
        T.eq(wx.getStorageSync('bad'), undefined);
        T.eq(lines.length, 1);
        wx.removeStorageSync('o');
        T.eq(wx.getStorageSync('o'), '');
    });

    T.test('storage: the asynchronous forms and their texts', function () {
        wx.clearStorageSync();
        var set = recorder();
        set.key = 'n';
        set.data = 42;
        wx.setStorage(set);
        var noKey = recorder();
        wx.setStorage(noKey);
        T.same(noKey.calls[0], ['fail', { errMsg: 'setStorage:fail' }]);
        var missing = recorder();
        missing.key = 'absent';
        wx.getStorage(missing);
        settle();
        T.same(set.calls[0], ['success', { errMsg: 'setStorage:ok' }]);
        T.same(missing.calls[0], ['fail', { errMsg: 'getStorage:fail data not found' }]);
        var get = recorder();
        get.key = 'n';
        wx.getStorage(get);
        var remove = recorder();
        remove.key = 'n';
        wx.removeStorage(remove);
        var clear = recorder();
        wx.clearStorage(clear);
        settle();
        T.same(get.calls[0], ['success', { errMsg: 'getStorage:ok', data: 42 }]);
        T.same(remove.calls[0], ['success', { errMsg: 'removeStorage:ok' }]);
        T.same(clear.calls[0], ['success', { errMsg: 'clearStorage:ok' }]);
    });

    T.test('storage: the info record, synchronously and not', function () {
        wx.clearStorageSync();
        wx.setStorageSync('first', 'x');
        wx.setStorageSync('second', 2);
        var info = wx.getStorageInfoSync();
        T.same(info.keys.slice().sort(), ['first', 'second']);
        T.eq(typeof info.currentSize, 'number');
        T.eq(typeof info.limitSize, 'number');
        var o = recorder();
        wx.getStorageInfo(o);
        settle();
        T.eq(o.calls[0][0], 'success');
        T.same(o.calls[0][1].keys.slice().sort(), ['first', 'second']);
        T.eq(o.calls[0][1].errMsg, 'getStorageInfo:ok');
        T.stubNative('localStorageGetItemKeyList', function () { return ''; });
        var none = recorder();
        wx.getStorageInfo(none);
        settle();
        T.same(none.calls[0], ['fail', { errMsg: 'getStorageInfo:fail data not found' }]);
        T.eq(wx.getStorageInfoSync(), undefined);
    });

    // ---- files -----------------------------------------------------------------------------------

    // An empty folder of the user root (a home kept from an earlier run may still hold it).
    function freshFolder(path) {
        var fs = wx.getFileSystemManager();
        try {
            fs.rmdirSync(path, true);
        } catch (error) {
            // It was not there.
        }
        fs.mkdirSync(path, true);
    }

    T.test('files: readFileSync reads text or bytes and refuses other encodings', function () {
        var fs = wx.getFileSystemManager();
        T.eq(fs, wx.getFileSystemManager(), 'one manager');
        freshFolder('user://user/svc');
        fs.writeFileSync('user://user/svc/a.txt', 'héllo');
        T.eq(fs.readFileSync('user://user/svc/a.txt', 'utf8'), 'héllo');
        T.eq(fs.readFileSync('user://user/svc/a.txt', 'utf-8'), 'héllo');
        var bytes = fs.readFileSync('user://user/svc/a.txt');
        T.ok(bytes instanceof ArrayBuffer, 'bytes');
        T.eq(bytes.byteLength, 6);
        T.eq(fs.readFileSync('user://user/svc/a.txt', 'binary').byteLength, 6);
        T.eq(T.thrown(function () { fs.readFileSync('user://user/svc/a.txt', 'latin1'); }).message,
            'readFileSync with encoding(latin1) not support');
        T.eq(T.thrown(function () { fs.readFileSync('user://user/svc/none.txt', 'utf8'); }).message,
            'fail no such file or directory user://user/svc/none.txt');
        T.eq(T.thrown(function () { fs.readFileSync(3); }).message, 'filePath must be a string');
        fs.rmdirSync('user://user/svc', true);
    });

    T.test('files: stats tell directories from files, alone and listed', function () {
        var fs = wx.getFileSystemManager();
        freshFolder('user://user/st');
        fs.mkdirSync('user://user/st/inner');
        fs.writeFileSync('user://user/st/f.bin', new Uint8Array([1, 2, 3]).buffer);
        var dir = fs.statSync('user://user/st');
        T.eq(dir.isDirectory(), true);
        T.eq(dir.isFile(), false);
        var file = fs.statSync('user://user/st/f.bin');
        T.eq(file.isDirectory(), false);
        T.eq(file.isFile(), true);
        T.eq(file.size, 3);
        var list = fs.statSync('user://user/st', true);
        var byPath = {};
        list.forEach(function (entry) { byPath[entry.path] = entry.stats; });
        T.same(Object.keys(byPath).sort(), ['/', 'f.bin', 'inner']);
        T.eq(byPath['/'].isDirectory(), true);
        T.eq(byPath['f.bin'].isFile(), true);
        T.same(fs.readdirSync('user://user/st').sort(), ['f.bin', 'inner']);
        fs.rmdirSync('user://user/st', true);
        T.eq(T.thrown(function () { fs.accessSync('user://user/st'); }).message,
            'fail no such file or directory user://user/st');
    });

    T.test('files: the asynchronous forms check their options and answer later', function () {
        var fs = wx.getFileSystemManager();
        var lines = T.captureConsole();
        wx.access(5);
        var noPath = recorder();
        wx.access(noPath);
        T.same(noPath.calls[0], ['fail', { errMsg: 'access:fail parameter error: parameter.path should be String instead of Undefined;' }]);
        T.same(lines.map(function (l) { return l.args[0]; }), [
            'access:fail parameter error: parameter should be Object instead of Number;',
            'access:fail parameter error: parameter.path should be String instead of Undefined;']);
        var write = recorder();
        Object.assign(write, { filePath: 'user://user/as/w.txt', data: 'abc' });
        freshFolder('user://user/as');
        fs.writeFile(write);
        T.eq(write.calls.length, 0, 'not at once');
        settleAll([write]);
        T.same(write.calls[0], ['success', { errMsg: 'writeFile:ok' }]);
        var read = recorder();
        Object.assign(read, { filePath: 'user://user/as/w.txt', encoding: 'utf8' });
        wx.readFile(read);
        var copy = recorder();
        Object.assign(copy, { srcPath: 'user://user/as/none', destPath: 'user://user/as/c' });
        fs.copyFile(copy);
        var rename = recorder();
        Object.assign(rename, { oldPath: 'user://user/as/none', newPath: 'user://user/as/r' });
        fs.rename(rename);
        var info = recorder();
        info.filePath = 'user://user/as/w.txt';
        wx.getFileInfo(info);
        settleAll([read, copy, rename, info]);
        T.same(read.calls[0], ['success', { errMsg: 'ok', data: 'abc' }]);
        T.same(info.calls[0], ['success', { errMsg: 'ok', size: 3 }]);
        T.same(copy.calls[0], ['fail', { errMsg: 'fail no such file or directory user://user/as/none -> user://user/as/c' }]);
        T.same(rename.calls[0], ['fail',
            { errMsg: 'fail no such file or directory , rename user://user/as/none -> user://user/as/r' }]);
        fs.rmdirSync('user://user/as', true);
    });

    // ---- images ----------------------------------------------------------------------------------

    T.test('images: two images of one URL share one load and load the same path', function () {
        var loads = [];
        withFs({ loadFileWithSrc: function (src, listener, copyOut) { loads.push([src, listener, copyOut]); } }, function () {
            var paths = [];
            var images = [wx.createImage(), wx.createImage(), wx.createImage()];
            images.forEach(function (image, i) {
                image.nativeImage = { loadByPath: function (p) { paths.push([i, p]); } };
            });
            images[0].src = 'http://h/i.png';
            images[1].src = 'http://h/i.png';
            images[2].src = 'http://h/other.png';
            T.same(loads.map(function (l) { return [l[0], l[2]]; }), [['http://h/i.png', false], ['http://h/other.png', false]]);
            T.eq(images[0].complete, false);
            loads[0][1].onSuccess('/disk/i.png');
            T.same(paths, [[0, '/disk/i.png'], [1, '/disk/i.png']]);
            // The load is over: the next image of that URL starts its own.
            var again = wx.createImage();
            again.nativeImage = { loadByPath: function () {} };
            again.src = 'http://h/i.png';
            T.eq(loads.length, 3);
        });
    });

    T.test('images: a failed load logs once and fails each waiting image on a later turn', function () {
        var loads = [];
        withFs({ loadFileWithSrc: function (src, listener) { loads.push(listener); } }, function () {
            var lines = T.captureConsole();
            var errors = [];
            var a = wx.createImage();
            var b = wx.createImage();
            a.onerror = function (e) { errors.push(['a', e.type, e.target === a]); };
            b.addEventListener('error', function (e) { errors.push(['b', e.type, e.target === b]); });
            a.src = 'http://h/gone.png';
            b.src = 'http://h/gone.png';
            loads[0].onError('404');
            T.same(lines.map(function (l) { return l.args[0]; }), ['Downloading http://h/gone.png FAILED. error: 404']);
            T.eq(errors.length, 0);
            settle();
            T.same(errors, [['a', 'error', true], ['b', 'error', true]]);
        });
    });

    T.test('images: a package image loads and reports its size', function () {
        var image = wx.createImage();
        var loaded = 0;
        image.onload = function () { loaded++; };
        image.src = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAYAAAC56t6BAAAAEklEQVR42mP8z8DAwMDAwMAAAA8KAQGUZ5VvAAAAAElFTkSuQmCC';
        settleUntil(function () { return image.complete; });
        T.eq(image.complete, true);
        T.eq(loaded, 1);
        T.same([image.width, image.height], [2, 3]);
    });

    // ---- audio, fonts, device and sensors ---------------------------------------------------------

    T.test('audio: a newer src makes the load in flight count for nothing', function () {
        var loads = [];
        withFs({ loadFileWithSrc: function (src, listener, copyOut) { loads.push([src, listener, copyOut]); } }, function () {
            var audio = wx.createInnerAudioContext();
            audio.src = 'http://h/a.mp3';
            audio.src = 'http://h/b.mp3';
            T.eq(audio.src, 'http://h/b.mp3');
            T.same(loads.map(function (l) { return [l[0], l[2]]; }), [['http://h/a.mp3', true], ['http://h/b.mp3', true]]);
            T.eq(audio.obeyMuteSwitch, false);
            audio.obeyMuteSwitch = true;
            T.eq(audio.obeyMuteSwitch, false);
            audio.destroy();
            T.eq(audio.paused, false);
        });
    });

    T.test('sensors: one listener per event; the accelerometer starts once', function () {
        var started = T.stubNative('startSensor');
        var stopped = T.stubNative('stopSensor');
        var heard = [];
        wx.onAccelerometerChange(function (r) { heard.push(['first', r]); });
        wx.onAccelerometerChange(function (r) { heard.push(['second', r]); });
        T.same(started, [[1, 3]]);
        wx.startAccelerometer({ interval: 'game' });
        wx.startGyroscope({ interval: 'ui' });
        wx.startGyroscope({});
        T.same(started, [[1, 3], [4, 2], [4, 3]]);
        T.eq(T.thrown(function () { wx.onCompassChange(3); }).message,
            'onCompassChange should accepts a function instead of Number');
        wx.stopAccelerometer();
        wx.stopAccelerometer();
        wx.stopGyroscope();
        wx.stopGyroscope();
        T.same(stopped, [[1], [4], [4]]);
        var o = recorder();
        wx.startCompass(o);
        settle();
        T.same(o.calls[0], ['success', { errMsg: 'startCompass:ok' }]);
        wx.stopCompass();
        wx.offAccelerometerChange();
    });

    T.test('device: clipboard, battery and screen answers', function () {
        var toasts = [];
        T.stubNative('setClipboardData', function () { return true; });
        T.stubNative('getBatteryInfo', function (callbacks) { callbacks.onSuccess('{"level":80.0,"isCharging":true}'); });
        T.stubNative('sendInfoToPlugin', function (text) { toasts.push(JSON.parse(text).functionName); });
        var clip = recorder();
        clip.data = 'copied';
        wx.setClipboardData(clip);
        T.same(wx.getBatteryInfoSync(), { isCharging: true, level: 80, errMsg: 'getBatteryInfoSync:ok' });
        var vibrate = recorder();
        wx.vibrateShort(vibrate);
        settle();
        T.same(clip.calls[0], ['success', { errMsg: 'setClipboardData:ok' }]);
        T.same(vibrate.calls[0], ['success', { errMsg: 'vibrateShort:ok' }]);
        T.ok(toasts.indexOf('RTObjCreate') >= 0, 'the toast went to the shell');
    });

    T.test('fonts: a font that does not load gives null; the line height is 0 without text', function () {
        T.stubNative('gameLoadFont', function () { return '{"name":"","path":"/x"}'; });
        T.eq(wx.loadFont('fonts/none.ttf'), null);
        T.eq(wx.getTextLineHeight({}), 0);
        var measured = T.stubNative('getTextHeight', function () { return 21; });
        T.stubNative('gameLoadFont', function () { return '{"name":"Face","path":"/disk/face.ttf"}'; });
        T.eq(wx.loadFont('fonts/face.ttf'), 'Face');
        T.eq(wx.getTextLineHeight({ text: 'Hi', fontFamily: 'Face', fontWeight: 'bold' }), 21);
        T.same(measured[0], ['/disk/face.ttf', 'Hi', 19, true, false]);
    });

    T.finish();
})();
