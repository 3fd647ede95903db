// Sound from the network inside the running game: the window's Audio class and howler.js (html5
// mode) play the tone file that runPlaybackTest.mjs serves on the loopback interface, while the
// headless host writes the mix to a WAV file. Every event is checked here; the sound itself is
// checked by the runner against the marks printed here ("MARK <name> <seconds>", seconds of clock
// time advanced since this file started).
//
// The file is 0.6 s of 440 Hz followed by 0.6 s of 880 Hz, so the pitch tells where a seek went.
(function () {
    'use strict';
    var T = VelmoTest;
    var N = velmo_native;
    var host = VelmoTestHost;
    var frame = 1 / 60;
    var frames = 0;

    function url() {
        return 'http://127.0.0.1:' + N.getOption('test.httpPort') + '/tone.ogg';
    }
    function advance(count) {
        for (var i = 0; i < count; i++) {
            T.advance();
            frames++;
        }
    }
    function mark(name) {
        host.print('MARK ' + name + ' ' + (frames * frame).toFixed(4));
    }
    function failWaiting(what) {
        throw new Error('gave up waiting for ' + (typeof what === 'function' ? what() : what));
    }
    // Frames of no length until a download has arrived: the clock, and with it the mix, stands.
    function download(done, what) {
        for (var i = 0; i < 100000 && !done(); i++)
            T.advance(1, 0);
        if (!done())
            failWaiting(what);
    }
    // Frames of 1/60 s while a sound plays.
    function playUntil(done, what) {
        for (var i = 0; i < 600 && !done(); i++)
            advance(1);
        if (!done())
            failWaiting(what);
    }
    function seconds(s) {
        advance(Math.round(s / frame));
    }
    // Quiet between the cases, so the runner sees each one's sound apart.
    function rest() {
        seconds(0.5);
    }

    // Records the element's events as they are dispatched.
    function recorded(audio) {
        var events = [];
        ['canplaythrough', 'play', 'pause', 'ended', 'error', 'waiting', 'seeking', 'seeked'].forEach(function (type) {
            audio.addEventListener(type, function () { events.push(type); });
        });
        return events;
    }
    function last(events) {
        return events[events.length - 1];
    }

    T.test('Audio plays a downloaded OGG to its end', function () {
        var audio = new Audio(url());
        var events = recorded(audio);
        download(function () { return events.length > 0; }, 'canplaythrough');
        T.same(events, ['canplaythrough']);
        T.ok(Math.abs(audio.duration - 1.2) < 0.01, 'duration ' + audio.duration);
        mark('audio.play');
        audio.play();
        playUntil(function () { return last(events) === 'ended'; }, 'ended');
        mark('audio.ended');
        T.same(events, ['canplaythrough', 'play', 'ended']);
        rest();
    });

    T.test('Audio pauses, seeks while paused and resumes at the new position', function () {
        var audio = new Audio(url());
        var events = recorded(audio);
        download(function () { return events.length > 0; }, 'canplaythrough');
        audio.volume = 0.5;
        mark('audio.seek.play');
        audio.play();
        seconds(0.3);
        audio.pause();
        mark('audio.seek.pause');
        var paused = audio.currentTime;
        T.ok(Math.abs(paused - 0.3) < 0.05, 'paused at ' + paused);
        seconds(0.3);
        T.eq(audio.currentTime, paused, 'time stands while paused');
        audio.currentTime = 0.9;
        advance(2);
        mark('audio.seek.resume');
        audio.play();
        playUntil(function () { return last(events) === 'ended'; }, 'ended');
        mark('audio.seek.ended');
        T.same(events, ['canplaythrough', 'play', 'pause', 'seeking', 'seeked', 'play', 'ended']);
        T.eq(audio.volume, 0.5);
        rest();
    });

    T.test('a source the server does not have is an error', function () {
        var audio = new Audio(url().replace('tone', 'missing'));
        var events = recorded(audio);
        var logged = T.captureConsole();
        download(function () { return events.length > 0; }, 'error');
        T.same(events, ['error']);
        T.ok(logged.some(function (line) { return /FAILED\. errorCode: 404/.test(line.args.join(' ')); }), 'download line');
    });

    // howler.js reads members of HTMLAudioElement that the window's Audio class does not have:
    // - canPlayType: without it howler finds no codec and refuses every source;
    // - an "oncanplaythrough" property: without it howler waits for "canplay", never sent;
    // - readyState: without it a play waits for a second "canplaythrough";
    // - paused: without it howler takes the "ended" event for a stall and waits for an end that
    //   never comes.
    // The page supplies them, as a page would for a browser that lacks them; the runtime does not.
    (function supplyHowlerMembers() {
        var playing = new WeakSet();
        var watched = new WeakSet();
        var play = Audio.prototype.play;
        var pause = Audio.prototype.pause;
        Audio.prototype.play = function () {
            if (!watched.has(this)) {
                watched.add(this);
                this.addEventListener('ended', function () { playing.delete(this); });
            }
            playing.add(this);
            return play.call(this);
        };
        Audio.prototype.pause = function () {
            playing.delete(this);
            return pause.call(this);
        };
        Object.defineProperty(Audio.prototype, 'paused', {
            get: function () { return !playing.has(this); },
            configurable: true,
        });
        Object.defineProperty(Audio.prototype, 'readyState', {
            get: function () { return this.duration > 0 ? 4 : 0; },
            configurable: true,
        });
        Audio.prototype.canPlayType = function (type) {
            return /^audio\/ogg/.test(type) ? 'probably' : '';
        };
        Audio.prototype.oncanplaythrough = null;
    })();
    Howler._setup();
    // howler compares the page's protocol with each source's; a test run opens no page, so the
    // location is made as the shell's launch of a page on the test server would make it.
    N.launch('http://127.0.0.1:' + N.getOption('test.httpPort') + '/index.html');

    // A Howl whose events are recorded with their sound ids left out.
    function howl(options) {
        var events = [];
        options.html5 = true;
        options.src = [url()];
        ['load', 'loaderror', 'play', 'playerror', 'pause', 'stop', 'seek', 'end'].forEach(function (type) {
            options['on' + type] = function () { events.push(type); };
        });
        return { sound: new Howl(options), events: events };
    }

    T.test('howler.js loads, plays to the end, pauses, seeks and resumes through Audio', function () {
        T.eq(Howler.codecs('ogg'), true);
        var h = howl({ volume: 0.8 });
        T.eq(Howler.usingWebAudio, false, 'no Web Audio: howler takes the HTML5 path alone');
        download(function () { return h.events.length > 0; }, 'load');
        T.same(h.events, ['load']);
        // howler rounds the element's duration up to a tenth: 1.2 in single precision is a
        // little above 1.2.
        T.ok(h.sound.duration() >= 1.2 && h.sound.duration() <= 1.3, 'duration ' + h.sound.duration());
        mark('howler.play');
        var id = h.sound.play();
        playUntil(function () { return last(h.events) === 'end'; }, function () { return 'end, after ' + h.events; });
        mark('howler.end');
        T.same(h.events, ['load', 'play', 'end']);
        rest();

        mark('howler.seek.play');
        h.sound.play(id);
        seconds(0.4);
        h.sound.pause(id);
        mark('howler.seek.pause');
        T.ok(Math.abs(h.sound.seek(id) - 0.4) < 0.05, 'paused at ' + h.sound.seek(id));
        seconds(0.3);
        h.sound.seek(0.7, id);
        advance(2);
        T.ok(Math.abs(h.sound.seek(id) - 0.7) < 1e-6, 'seek ' + h.sound.seek(id));
        mark('howler.seek.resume');
        h.sound.play(id);
        playUntil(function () { return last(h.events) === 'end'; }, 'second end');
        mark('howler.seek.end');
        T.same(h.events, ['load', 'play', 'end', 'play', 'pause', 'seek', 'play', 'end']);
        rest();
        h.sound.unload();
    });

    T.test('howler.js hears a failed download as a load error', function () {
        T.captureConsole();
        var codes = [];
        new Howl({ src: [url().replace('tone', 'missing')], html5: true,
            onloaderror: function (id, code) { codes.push(code); } });
        download(function () { return codes.length > 0; }, 'loaderror');
        T.same(codes, [0], 'Audio has no error member, so howler has no code');
    });

    T.finish();
})();
