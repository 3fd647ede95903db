// Writes localStorage items and indexedDB records one after another, a frame apart, and prints an
// acknowledgement for each as the game hears of it: "ls N" when setItem returned, "idb N" in the
// put's onsuccess. It never ends on its own: the durability test kills it.
(function () {
    var host = VelmoTestHost;
    var db = null;
    indexedDB.deleteDatabase('durable');
    localStorage.clear();
    var open = indexedDB.open('durable', 1);
    open.onupgradeneeded = function () { open.result.createObjectStore('items'); };
    open.onsuccess = function () { db = open.result; };
    while (db === null)
        host.advance(1 / 60);
    host.print('ready');
    for (var n = 1; n < 1000000; n++) {
        localStorage.setItem('ls' + n, 'value ' + n);
        host.print('ls ' + n);
        (function (i) {
            var store = db.transaction('items', 'readwrite').objectStore('items');
            store.put({ n: i, text: 'record ' + i }, 'idb' + i).onsuccess = function () { host.print('idb ' + i); };
        })(n);
        host.advance(1 / 60);
    }
})();
