// The browser environment's Audio class over a recording stand-in of the native NativeAudio and
// of loadResource: downloads, the status and error paths, events on a later turn, cloneNode.
(function () {
    var T = VelmoTest;
    var frame = 1 / 60;

    // A NativeAudio that records its calls; its callback object is reachable for firing events.
    function useFakeNative() {
        var made = [];
        var original = velmo_native.NativeAudio;
        function FakeAudio() {
            this.calls = [];
            this.callbacks = null;
            this.duration = 7;
            this.currentTime = 0;
            this.volume = 1;
            made.push(this);
        }
        FakeAudio.prototype.setCallbackObject = function (c) { this.callbacks = c; };
        ['load', 'play', 'pause', 'onLoadError'].forEach(function (name) {
            FakeAudio.prototype[name] = function () {
                this.calls.push([name].concat(Array.prototype.slice.call(arguments)));
            };
        });
        velmo_native.NativeAudio = FakeAudio;
        return {
            made: made,
            restore: function () { velmo_native.NativeAudio = original; },
        };
    }

    function withAudio(body) {
        var fake = useFakeNative();
        try {
            body(fake);
        } finally {
            fake.restore();
        }
    }

    T.test('a source downloads once and its file is loaded into the native', function () {
        withAudio(function (fake) {
            var requests = T.stubNative('loadResource');
            var audio = new Audio('http://h/a.ogg');
            T.eq(requests.length, 1);
            T.eq(requests[0][0], 'http://h/a.ogg');
            audio.src = 'http://h/b.ogg';
            T.eq(audio.src, 'http://h/a.ogg', 'only the first source counts');
            T.eq(requests.length, 1, 'no second download');
            var callbacks = requests[0][1];
            callbacks.onHeader('{}', 200);
            callbacks.onSuccess('http://h/a.ogg', '/cache/a.ogg');
            T.same(fake.made[0].calls, [['load', '/cache/a.ogg']]);
        });
    });

    T.test('an empty source starts nothing', function () {
        withAudio(function () {
            var requests = T.stubNative('loadResource');
            var audio = new Audio();
            audio.src = '';
            T.eq(requests.length, 0);
            T.eq(audio.src, '');
        });
    });

    T.test('a download that fails logs the line and reports a load error', function () {
        var cases = [
            { name: 'status 404', fire: function (c) { c.onHeader('{}', 404); c.onSuccess('http://h/x.mp3', '/p'); },
              line: 'Downloading http://h/x.mp3 FAILED. errorCode: 404' },
            { name: 'error JSON', fire: function (c) { c.onError('{"url":"http://h/x.mp3","path":"/p","code":0}'); },
              line: 'Downloading http://h/x.mp3 FAILED. errorCode: 0' },
        ];
        cases.forEach(function (kase) {
            withAudio(function (fake) {
                var requests = T.stubNative('loadResource');
                var lines = T.captureConsole();
                var audio = new Audio('http://h/x.mp3');
                kase.fire(requests[0][1]);
                T.same(fake.made[0].calls, [['onLoadError']], kase.name);
                T.ok(lines.some(function (l) { return l.level === 'error' && l.args[0] === kase.line; }), kase.name + ': the line');
                // The element may download again once it failed: a new element shows it.
                T.eq(audio.src, 'http://h/x.mp3');
            });
        });
    });

    T.test('native callbacks become DOM events on a later turn', function () {
        withAudio(function (fake) {
            T.stubNative('loadResource');
            var audio = new Audio();
            var seen = [];
            ['canplaythrough', 'play', 'pause', 'stop', 'ended', 'timeupdate', 'error', 'waiting',
             'seeking', 'seeked'].forEach(function (type) {
                audio.addEventListener(type, function (event) { seen.push(event.type); });
            });
            audio.onended = function () { seen.push('onended handler'); };
            var callbacks = fake.made[0].callbacks;
            ['onCanplay', 'onPlay', 'onPause', 'onStop', 'onEnd', 'onTimeUpdate', 'onError', 'onWaiting',
             'onSeeking', 'onSeeked'].forEach(function (name) { callbacks[name](); });
            T.same(seen, [], 'nothing at once');
            T.advance(1, frame);
            T.same(seen, ['canplaythrough', 'play', 'pause', 'stop', 'onended handler', 'ended',
                          'timeupdate', 'error', 'waiting', 'seeking', 'seeked']);
        });
    });

    T.test('properties and functions pass to the native', function () {
        withAudio(function (fake) {
            T.stubNative('loadResource');
            var audio = new Audio();
            var native = fake.made[0];
            T.eq(audio.duration, 7);
            audio.currentTime = 2.5;
            T.eq(native.currentTime, 2.5);
            audio.volume = 0.25;
            T.eq(audio.volume, 0.25);
            audio.play();
            audio.pause();
            audio.load();
            T.same(native.calls, [['play'], ['pause']]);
        });
    });

    T.test('cloneNode of a downloaded element loads the same file without a second download', function () {
        withAudio(function (fake) {
            var requests = T.stubNative('loadResource');
            var audio = new Audio('http://h/s.wav');
            requests[0][1].onHeader('{}', 200);
            requests[0][1].onSuccess('http://h/s.wav', '/cache/s.wav');
            var clone = audio.cloneNode();
            T.eq(requests.length, 1, 'one download');
            T.eq(clone.src, 'http://h/s.wav');
            T.same(fake.made[1].calls, [['load', '/cache/s.wav']]);
            T.ok(clone !== audio);
        });
    });

    T.finish();
})();
