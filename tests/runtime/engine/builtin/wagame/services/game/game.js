// A mini-game that uses every service once against the test's loopback servers (their addresses
// come in the launch options' query) and prints "N passed, M failed" when every step answered.
// It draws a packaged and a downloaded PNG on the main canvas every frame; the test compares a
// frame with its golden picture. The servers answer in wall time while the runtime's frames run
// as fast as the machine goes, so while a step is outstanding each frame is held for a few
// milliseconds: the frames then keep pace with the servers.
var query = wx.getLaunchOptionsSync().query || {};
var HTTP = query.http;
var WS = query.ws;
var passed = 0;
var failed = 0;
var open = {};
var reported = false;

function check(name, ok, detail) {
    if (ok) {
        passed++;
    } else {
        failed++;
        console.log('FAIL ' + name + (detail === undefined ? '' : ': ' + detail));
    }
}

// A step that must answer once; the report comes when the last one did.
function step(name) {
    open[name] = true;
    return function (ok, detail) {
        if (!open[name])
            return;
        delete open[name];
        check(name, ok, detail);
        if (Object.keys(open).length === 0 && !reported) {
            reported = true;
            console.log(passed + ' passed, ' + failed + ' failed');
        }
    };
}

function failWith(done) {
    return function (result) { done(false, result && result.errMsg); };
}

var modalDone = step('showModal');
var getDone = step('request GET');
var postDone = step('request POST');
var textDone = step('request text');
var downloadDone = step('downloadFile');
var uploadDone = step('uploadFile');
var socketDone = step('socket');
var subpackageDone = step('loadSubpackage');
var audioDone = step('audio');
var packagedImageDone = step('packaged image');
var downloadedImageDone = step('downloaded image');
var sharedImageDone = step('second image of one URL');

// The first object the game makes: the run's input answers it as the shell would.
wx.showModal({
    title: 'Velmo',
    content: 'Go on?',
    success: function (result) { modalDone(result.confirm === true, JSON.stringify(result)); },
    fail: failWith(modalDone),
});

// ---- storage: the count of earlier runs -------------------------------------------------------
var runs = wx.getStorageSync('runs');
console.log('RUNS BEFORE ' + JSON.stringify(runs));
wx.setStorageSync('runs', (runs || 0) + 1);
check('storage info', wx.getStorageInfoSync().keys.indexOf('runs') >= 0);

// ---- files -----------------------------------------------------------------------------------
var fs = wx.getFileSystemManager();
try {
    fs.accessSync('user://user/e2e');
} catch (error) {
    fs.mkdirSync('user://user/e2e', true);
}
fs.writeFileSync('user://user/e2e/note.txt', 'written by the game');
check('readFileSync utf8', fs.readFileSync('user://user/e2e/note.txt', 'utf8') === 'written by the game');
check('stats', fs.statSync('user://user/e2e').isDirectory() && fs.statSync('user://user/e2e/note.txt').isFile());
try {
    fs.readFileSync('user://user/e2e/note.txt', 'latin1');
    check('readFileSync latin1', false);
} catch (error) {
    check('readFileSync latin1', error.message === 'readFileSync with encoding(latin1) not support');
}

// ---- requests --------------------------------------------------------------------------------
wx.request({
    url: HTTP + '/echo?x=1',
    method: 'get',
    data: { a: 1, b: 2 },
    success: function (r) { getDone(r.statusCode === 200 && r.data.method === 'GET' && r.data.query === 'x=1&a=1&b=2', JSON.stringify(r.data)); },
    fail: failWith(getDone),
});
wx.request({
    url: HTTP + '/echo',
    method: 'POST',
    data: { n: 5 },
    success: function (r) { postDone(r.data.method === 'POST' && r.data.body === '{"n":5}', JSON.stringify(r.data)); },
    fail: failWith(postDone),
});
wx.request({
    url: HTTP + '/echo',
    dataType: 'text',
    success: function (r) { textDone(typeof r.data === 'string' && JSON.parse(r.data).method === 'GET', typeof r.data); },
    fail: failWith(textDone),
});

// ---- download and upload ---------------------------------------------------------------------
wx.downloadFile({
    url: HTTP + '/file.bin',
    success: function (r) {
        var bytes = new Uint8Array(fs.readFileSync(r.tempFilePath));
        var ok = r.statusCode === 200 && bytes.length === 1000;
        for (var i = 0; ok && i < bytes.length; i++)
            ok = bytes[i] === ((i * 7) & 255);
        downloadDone(ok, r.tempFilePath + ' ' + bytes.length);
    },
    fail: failWith(downloadDone),
});
var upload = new Uint8Array(3000);
for (var u = 0; u < upload.length; u++)
    upload[u] = (u * 13) & 255;
fs.writeFileSync('user://user/e2e/upload.bin', upload.buffer);
wx.uploadFile({
    url: HTTP + '/upload',
    filePath: 'user://user/e2e/upload.bin',
    name: 'file',
    formData: { who: 'velmo' },
    success: function (r) { uploadDone(JSON.parse(r.data).bytes === 3000, r.data); },
    fail: failWith(uploadDone),
});

// ---- socket: an echo, then a close without a code --------------------------------------------
var socket = wx.connectSocket({ url: WS });
socket.onOpen(function () { socket.send({ data: 'ping' }); });
socket.onMessage(function (m) {
    check('socket echo', m.data === 'ping', m.data);
    socket.close({});
});
socket.onClose(function (e) { socketDone(e.code === 1005 && e.reason === '', JSON.stringify(e)); });
socket.onError(function () { socketDone(false, 'socket error'); });

// ---- subpackage ------------------------------------------------------------------------------
wx.loadSubpackage({
    name: 'sub',
    success: function () { subpackageDone(GameGlobal.subpackageRan === true); },
    fail: failWith(subpackageDone),
});

// ---- audio -----------------------------------------------------------------------------------
var audio = wx.createInnerAudioContext();
audio.onCanplay(function () { audio.play(); });
audio.onEnded(function () { audioDone(true); });
audio.onError(function (e) { audioDone(false, e.errMsg); });
audio.src = 'sounds/tone.wav';

// ---- images and the frame --------------------------------------------------------------------
var canvas = wx.createCanvas();
var context = canvas.getContext('2d');
function image(src, done) {
    var img = wx.createImage();
    img.onload = function () { done(true); };
    img.onerror = function () { done(false, 'error event'); };
    img.src = src;
    return img;
}
var packaged = image('images/a.png', packagedImageDone);
var downloaded = image(HTTP + '/b.png', downloadedImageDone);
image(HTTP + '/b.png', sharedImageDone);

var frame = 0;
function draw() {
    frame++;
    if (Object.keys(open).length > 0) {
        var until = Date.now() + 15;
        while (Date.now() < until) {
            // Hold the frame: see the top of this file.
        }
    }
    if (frame === 500 && !reported)
        console.log('OPEN ' + Object.keys(open).join(', '));
    context.fillStyle = 'rgb(40, 60, 90)';
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (packaged.complete)
        context.drawImage(packaged, 16, 24);
    if (downloaded.complete)
        context.drawImage(downloaded, 120, 40);
    requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
