// Run twice in one home: the first run stores strings whose UTF-16 units a browser keeps whatever
// they are (lone surrogates among them), the second finds each unit for unit, as value and as key.
(function () {
    var T = VelmoTest;
    var texts = ['\ud800x', '\udc00', '\ude00\ud83d', '\ud83d\ude00', 'a\u0000b', 'plain', '\u4e2d\u6587'];
    function unitsOf(text) {
        return Array.prototype.map.call(text, function (c) { return c.charCodeAt(0); });
    }
    var first = localStorage.getItem('run') === null;
    T.test(first ? 'stored' : 'found again', function () {
        if (first) {
            texts.forEach(function (text) { localStorage.setItem(text, text + '#'); });
            localStorage.setItem('run', 'first');
        }
        texts.forEach(function (text) {
            T.same(unitsOf(localStorage.getItem(text)), unitsOf(text + '#'), JSON.stringify(text));
        });
        var keys = JSON.parse(velmo_native.localStorageGetItemKeyList()).keys;
        T.same(keys.map(unitsOf).sort(), texts.concat(['run']).map(unitsOf).sort(), 'the key list');
    });
    VelmoTestHost.print(first ? 'run first' : 'run again');
    T.finish();
})();
