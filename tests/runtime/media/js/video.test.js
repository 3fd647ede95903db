// A page's video element inside the running game: it downloads the clip runVideoTest.mjs serves
// on the loopback interface and plays it over the game. The runner dumps the window 90 frames
// after the play and holds it to the golden picture; here the element's events are checked,
// with frame numbers: "canplay", then "ended" once at the end, or once at the Escape key the
// runner's input file presses (option test.escape) before the end.
(function () {
    'use strict';
    var T = VelmoTest;
    var N = velmo_native;
    var host = VelmoTestHost;
    // Display frames run so far: the runner's dump and key frame numbers count the same frames.
    var frames = 0;
    // The play comes at a multiple of this, the first after "canplay"; the runner dumps the
    // window 90 frames after each multiple (the download and the decoder's start take a
    // machine-dependent number of frames of no length).
    var PLAY_STEP = 500;
    var LAST_PLAY = 30000;

    function advance(seconds) {
        T.advance(1, seconds);
        frames++;
    }

    T.test('a page video downloads the clip, plays it over the game and ends once', function () {
        T.eq(host.loadPage(N.getOption('test.page')), true);
        // The game draws green, so the runtime runs and the loading picture goes; the video
        // covers it all.
        var game = N.DomParser.getElementById('game').getContext('2d');
        game.fillStyle = '#00ff00';
        game.fillRect(0, 0, 1000, 1000);
        if (typeof window.closeLoadingView === 'function')
            window.closeLoadingView();
        var video = N.DomParser.getElementById('clip');
        T.ok(video instanceof N.HTMLVideoElement, 'the video class');
        T.eq(video.canPlayType('video/mp4'), false);
        var events = [];
        ['canplay', 'ended', 'error', 'play'].forEach(function (type) {
            video.addEventListener(type, function () { events.push(type + '@' + frames); });
        });
        video.src = 'http://127.0.0.1:' + N.getOption('test.httpPort') + '/clip.mp4';
        T.eq(video.src, 'http://127.0.0.1:' + N.getOption('test.httpPort') + '/clip.mp4', 'the element keeps its own src');
        video.load();
        // Frames of no length while the download and the decoder's start run: the clock stands.
        while (events.length === 0 && frames < LAST_PLAY)
            advance(0);
        T.eq(events.length, 1, 'one event before the play');
        T.ok(/^canplay@/.test(events[0]), events.join());
        T.ok(Math.abs(video.duration - 2) < 0.05, 'duration ' + video.duration);
        var playFrame = (Math.floor(frames / PLAY_STEP) + 1) * PLAY_STEP;
        while (frames < playFrame)
            advance(0);
        host.print('PLAY ' + playFrame);
        video.play();
        while (frames < playFrame + 240)
            advance(1 / 60);
        host.print('events ' + events.join(', '));
        var escape = N.getOption('test.escape') === '1';
        T.eq(events.length, 2, 'ended once: ' + events.join());
        var endedAt = Number((/^ended@(\d+)$/.exec(events[1]) || [])[1]) - playFrame;
        // Two seconds after the play, seen in the tick and told at the next frame's start; or
        // at the key's frame.
        // The host counts the frames of its start too: the key's frame is a frame or two before
        // this file's count of 30.
        if (escape)
            T.ok(endedAt >= 27 && endedAt <= 30, 'ended ' + endedAt + ' frames after the play, at the Escape key');
        else
            T.ok(endedAt >= 120 && endedAt <= 123, 'ended ' + endedAt + ' frames after the play');
        T.ok(Math.abs(video.currentTime - (escape ? 0.5 : 2)) < 0.05, 'stopped at ' + video.currentTime);
    });

    T.finish();
})();
