// wx.setStorageSync plus getStorageSync of a 1 KiB object against localStorage setItem plus
// getItem of the object's JSON text, in one run, over the runtime's own storage. Rounds of
// each alternate; the medians are printed with their ratio.
(function () {
    'use strict';
    var host = VelmoTestHost;
    var PAIRS = 2000;
    var ROUNDS = 7;

    var value = { name: 'player', scores: [], flags: { sound: true, music: false } };
    while (JSON.stringify(value).length < 1024)
        value.scores.push(value.scores.length * 37 % 1000);
    var text = JSON.stringify(value);

    function timed(body) {
        var start = Date.now();
        body();
        return (Date.now() - start) * 1000 / PAIRS;  // microseconds per pair
    }
    function wxPairs() {
        for (var i = 0; i < PAIRS; i++) {
            wx.setStorageSync('bench', value);
            wx.getStorageSync('bench');
        }
    }
    function localStoragePairs() {
        for (var i = 0; i < PAIRS; i++) {
            localStorage.setItem('bench', text);
            localStorage.getItem('bench');
        }
    }
    function median(list) {
        var sorted = list.slice().sort(function (a, b) { return a - b; });
        return sorted[sorted.length >> 1];
    }

    var wxTimes = [];
    var localTimes = [];
    for (var round = 0; round < ROUNDS; round++) {
        wxTimes.push(timed(wxPairs));
        localTimes.push(timed(localStoragePairs));
    }
    var wxMedian = median(wxTimes);
    var localMedian = median(localTimes);
    host.print('object of ' + text.length + ' bytes of JSON, ' + PAIRS + ' pairs a round, median of ' + ROUNDS + ' rounds');
    host.print('wx.setStorageSync + getStorageSync: ' + wxMedian.toFixed(2) + ' us a pair');
    host.print('localStorage.setItem + getItem:     ' + localMedian.toFixed(2) + ' us a pair');
    host.print('ratio: ' + (wxMedian / localMedian).toFixed(2) + ' (target: within 1.5)');
    wx.removeStorageSync('bench');
    host.finish(1, 0);
})();
