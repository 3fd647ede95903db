// A stub game for the adapter's start in mode 1: it records what it sees for the test files that
// run after it.
var seen = GameGlobal.startSeen = { shows: [] };
seen.nativeObject = typeof velmo_native;
seen.thisInModule = this === module.exports;
wx.onShow(function (options) { seen.shows.push(options); });
seen.b = require('./lib/b.js');
seen.bAgain = require('/lib/b') === seen.b;
seen.self = require('./self');
try {
    require('./missing');
} catch (error) {
    seen.missing = error.message;
}
try {
    require('../../outside');
} catch (error) {
    seen.outside = error.message;
}
wx.showModal = null;
seen.showModalKept = typeof wx.showModal;
// The first object the game makes: the run's input answers it as the shell would.
wx.showModal({ title: 'Hi', success: function (result) { seen.modal = result; } });
// One frame drawn on the main canvas: the runtime counts the game as running from its first.
var canvas = wx.createCanvas();
seen.mainCanvasWidth = canvas.width;
requestAnimationFrame(function () {
    var context = canvas.getContext('2d');
    context.fillStyle = '#0080ff';
    context.fillRect(0, 0, canvas.width, canvas.height);
});
