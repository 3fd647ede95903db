// The game's side of the WebSocket flood benchmark (floodBench.mjs starts the server and reads
// the line this prints): one socket to the URL of the option "bench.floodUrl", frames counted
// from its opening until the server's last message "end:<count>". Each message carries its
// number (modulo 100,000), so what is lost or out of order shows in the figures. With the option
// "bench.floodParses", every message is taken apart that many times with JSON.parse, as a game's
// handler would; with "bench.floodRecordParses", a 6 KB JSON record of the game's own is, whatever
// the message (a handler slower than a flood of small messages). Prints one JSON line: frames, seconds, messages, sent, faults (lost or out of
// order), peakKiB. Frames are counted by VelmoTestHost.onFrame, which has no time limit: a build
// that freezes under the flood is measured however long it takes.
(function () {
    var N = velmo_native;
    var host = VelmoTestHost;
    var parses = Number(N.getOption('bench.floodParses') || 0);
    var recordParses = Number(N.getOption('bench.floodRecordParses') || 0);
    var record = JSON.stringify(Array.from({ length: 90 }, function (_, i) {
        return { id: i, name: 'unit' + i, x: i * 1.5, y: i * 2.25, hp: 100 - i, tags: ['a', 'b'] };
    }));
    var socket = new WebSocket(N.getOption('bench.floodUrl'));
    var messages = 0, faults = 0, expected = 0, sent = -1;
    var ended = false, opened = false;
    var frames = 0, start = 0;

    socket.onopen = function () {
        opened = true;
        start = Date.now();
        host.peakResidentKiB();
    };
    socket.onmessage = function (event) {
        var data = event.data;
        if (data.indexOf('end:') === 0) {
            sent = Number(data.slice(4));
            ended = true;
            return;
        }
        var number;
        if (parses > 0) {
            for (var i = 0; i < parses; i++)
                number = JSON.parse(data).n;
        } else {
            number = Number(data);
        }
        for (var j = 0; j < recordParses; j++)
            JSON.parse(record);
        if (number !== expected)
            faults++;
        expected = (number + 1) % 100000;
        messages++;
    };
    socket.onerror = function () { ended = true; };

    host.onFrame = function () {
        if (opened)
            frames++;
        if (!ended)
            return;
        delete host.onFrame;
        socket.close();
        host.print(JSON.stringify({
            frames: frames, seconds: (Date.now() - start) / 1000, messages: messages, sent: sent,
            faults: faults + (sent === messages ? 0 : 1), peakKiB: host.peakResidentKiB(),
        }));
        host.finish(1, 0);
    };
})();
