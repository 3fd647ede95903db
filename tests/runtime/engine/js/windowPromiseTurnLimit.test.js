// The window's Promise under the run's turn limit (200 ms): its reactions run from one timer
// callback, so a chain of reactions that each queue the next is one long turn, which the limit
// stops; the frames after it run, the chain does not come back, and the window's promises made
// after the stop still settle.
(function () {
    var H = VelmoTestHost;
    var reactions = 0;
    function chainForEver() {
        reactions++;
        Promise.resolve().then(chainForEver);
    }
    chainForEver();

    var frames = 0, afterStop = -1, settled;
    function check() {
        frames++;
        if (frames === 5) {
            afterStop = reactions;
            Promise.resolve(7).then(function (value) { settled = value; });
        }
        if (frames < 10) {
            requestAnimationFrame(check);
            return;
        }
        var problems = [];
        if (!(afterStop > 1))
            problems.push('the chain never ran (' + afterStop + ' reactions)');
        if (reactions !== afterStop)
            problems.push('the chain went on after its stop: ' + afterStop + ', then ' + reactions);
        if (settled !== 7)
            problems.push('a promise made after the stop settled with ' + settled);
        H.print('window Promise chain: ' + afterStop + ' reactions before the stop' +
            (problems.length ? '; FAIL ' + problems.join('; ') : ''));
        H.finish(problems.length ? 0 : 1, problems.length ? 1 : 0);
    }
    requestAnimationFrame(check);
})();
