// The video element's script part over a recording stand-in of NativeVideo and of loadResource:
// what nativeDomInit sets, the properties that reach the native and the one that stays on the
// element, the download's success and failure paths, and the attribute and type answers.
(function () {
    var T = VelmoTest;
    var N = velmo_native;

    // A NativeVideo that records its calls.
    function useFakeVideo() {
        var made = [];
        var original = N.NativeVideo;
        function FakeVideo() {
            this.calls = [];
            this.src = '';
            this.width = 0;
            this.height = 0;
            this.volume = 1;
            this.currentTime = 0;
            this.duration = 2;
            made.push(this);
        }
        ['load', 'play', 'pause', 'addEventListener', 'removeEventListener'].forEach(function (name) {
            FakeVideo.prototype[name] = function () {
                this.calls.push([name].concat(Array.prototype.slice.call(arguments)));
            };
        });
        N.NativeVideo = FakeVideo;
        return { made: made, restore: function () { N.NativeVideo = original; } };
    }

    function withVideo(body) {
        var fake = useFakeVideo();
        try {
            var element = new N.HTMLVideoElement();
            element.style = {};
            element.nativeDomInit();
            body(element, fake.made[0], fake);
        } finally {
            fake.restore();
        }
    }

    T.test('nativeDomInit places the element and makes its native', function () {
        withVideo(function (element, video, fake) {
            T.same(element.style, { position: 'absolute', top: '0px', zIndex: '-88888', left: '0px' });
            T.eq(fake.made.length, 1);
        });
    });

    T.test('properties reach the native; src and the unset members stay on the element', function () {
        withVideo(function (element, video) {
            element.width = 320;
            element.currentTime = 1.5;
            element.volume = 0.25;
            T.same([video.width, video.currentTime, video.volume], [320, 1.5, 0.25]);
            video.height = 240;
            T.same([element.videoWidth, element.videoHeight, element.duration], [320, 240, 2]);
            element.src = 'http://h/v.mp4';
            T.same([element.src, video.src], ['http://h/v.mp4', ''], 'the element keeps its own path');
            T.same([element.controls, element.loop], [undefined, undefined]);
            element.setAttribute('src', 'http://h/w.mp4');
            T.eq(element.src, 'http://h/w.mp4');
            element.removeAttribute('width');
            T.eq(video.width, undefined);
            T.eq(element.canPlayType('video/mp4'), false);
        });
    });

    T.test('play, pause and listeners are the native\'s', function () {
        withVideo(function (element, video) {
            var f = function () {};
            element.addEventListener('ended', f);
            element.play();
            element.pause();
            element.removeEventListener('ended', f);
            T.same(video.calls, [['addEventListener', 'ended', f], ['play'], ['pause'], ['removeEventListener', 'ended', f]]);
        });
    });

    T.test('a finished download is loaded into the native; failures are only logged', function () {
        var cases = [
            // [status, success (url, path) or error json, expected calls, expected console error]
            [200, ['http://h/v.mp4', '/cache/v.mp4'], [['load']], null],
            [404, ['http://h/v.mp4', '/cache/v.mp4'], [], 'Downloading http://h/v.mp4 FAILED. errorCode: 404'],
            [0, '{"url":"http://h/v.mp4","code":3}', [], 'Downloading http://h/v.mp4 FAILED. errorCode: 3'],
            [0, 'not json', [], 'Downloading undefined FAILED. errorCode: undefined'],
        ];
        cases.forEach(function (c) {
            withVideo(function (element, video) {
                var requests = T.stubNative('loadResource');
                var lines = T.captureConsole();
                element.src = 'http://h/v.mp4';
                element.load();
                T.eq(requests.length, 1);
                T.eq(requests[0][0], 'http://h/v.mp4');
                var callbacks = requests[0][1];
                if (typeof c[1] === 'string') {
                    callbacks.onError(c[1]);
                } else {
                    callbacks.onHeader('{}', c[0]);
                    callbacks.onSuccess(c[1][0], c[1][1]);
                }
                T.same(video.calls, c[2], 'status ' + c[0]);
                if (c[2].length)
                    T.eq(video.src, '/cache/v.mp4');
                var errors = lines.filter(function (l) { return l.level === 'error'; }).map(function (l) { return l.args[0]; });
                T.same(errors, c[3] ? [c[3]] : []);
            });
        });
    });

    T.test('cloneNode makes a new element through the document with the source and size', function () {
        withVideo(function (element) {
            var asked = [];
            var made = {};
            var document = window.document;
            var original = document.createElement;
            document.createElement = function (name) { asked.push(name); return made; };
            try {
                element.src = 'http://h/v.mp4';
                element.width = 64;
                element.height = 48;
                T.eq(element.cloneNode(), made);
                T.same(asked, ['video']);
                T.same([made.src, made.width, made.height], ['http://h/v.mp4', 64, 48]);
            } finally {
                if (original)
                    document.createElement = original;
                else
                    delete document.createElement;
            }
        });
    });

    T.finish();
})();
