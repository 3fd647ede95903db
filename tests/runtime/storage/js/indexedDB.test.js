// The window's indexedDB inside the running game: the browser environment's objects over the
// runtime's indexedDB class. Results arrive a frame later; `settle` runs frames until they have.
(function () {
    var T = VelmoTest;

    // Frames until the condition holds (at most `limit`); answers the condition.
    function settle(condition, limit) {
        for (var i = 0; i < (limit || 30) && !(condition && condition()); i++)
            T.advance(1);
        return condition ? condition() : true;
    }

    // A database of its own for each test, made anew with its stores; answers the open database.
    var made = 0;
    function freshDatabase(makeStores) {
        var name = 'test-' + (++made);
        indexedDB.deleteDatabase(name);
        var db = null;
        var request = indexedDB.open(name, 1);
        request.onupgradeneeded = function () { makeStores(request.result); };
        request.onsuccess = function () { db = request.result; };
        settle(function () { return db !== null; });
        return db;
    }

    function storeOf(db, name, mode) {
        return db.transaction(name, mode || 'readwrite').objectStore(name);
    }

    // The result of one request, after the frames it needs.
    function resultOf(request) {
        var done = false;
        request.onsuccess = function () { done = 'success'; };
        request.onerror = function () { done = 'error'; };
        settle(function () { return done; });
        return done === 'success' ? request.result : 'error';
    }

    T.test('a new database reports its upgrade, then success with the same database', function () {
        indexedDB.deleteDatabase('opening');
        var log = [];
        var request = indexedDB.open('opening', 1);
        var upgraded = null;
        request.onupgradeneeded = function (event) {
            T.eq(event.target, request);
            upgraded = request.result;
            log.push('upgrade ' + request.transaction.mode + ' ' + request.readyState);
        };
        request.onsuccess = function () {
            T.eq(request.result, upgraded, 'the same database object');
            log.push('success ' + request.transaction);
        };
        T.eq(request.readyState, 'pending');
        settle(function () { return log.length === 2; });
        T.same(log, ['upgrade versionchange done', 'success null']);
        T.eq(upgraded.name, 'opening');
        T.eq(upgraded.version, 1);
    });

    T.test('an open without an upgrade handler makes the database in onsuccess', function () {
        indexedDB.deleteDatabase('plain');
        var request = indexedDB.open('plain', 3);
        var db = resultOf(request);
        T.eq(db.name, 'plain');
        T.eq(db.version, 3);
        T.eq(db.objectStoreNames.length, 0);
    });

    T.test('a name that names no file fails with a DOMException of code 0', function () {
        var request = indexedDB.open('../outside', 1);
        T.eq(resultOf(request), 'error');
        T.eq(request.error.code, 0);
        T.eq(request.error.message, '');
        T.eq(request.readyState, 'done');
    });

    T.test('in-line keys: add needs the key field, 0 is a key, and a duplicate fails', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('s', { keyPath: 'k' }); });
        var store = storeOf(db, 's');
        T.eq(store.keyPath, 'k');
        T.eq(resultOf(store.add({ k: 0, v: 'zero' })), 0);
        T.eq(resultOf(store.add({ v: 'keyless' })), 'error');
        T.eq(resultOf(store.add({ k: 0, v: 'again' })), 'error');
        T.same(resultOf(store.get(0)), { k: 0, v: 'zero' });
        T.eq(resultOf(store.put({ k: 0, v: 'replaced' })), '');
        T.same(resultOf(store.get(0)), { k: 0, v: 'replaced' });
        T.eq(resultOf(store.count()), 1);
    });

    T.test('out-of-line keys keep any value under the key given beside it', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('kv'); });
        var store = storeOf(db, 'kv');
        var value = { list: [1, 'two', { three: true }], nested: { n: null } };
        resultOf(store.put(value, 'complex'));
        resultOf(store.put('just text', 7));
        resultOf(store.add(3.5, 'number'));
        T.same(resultOf(store.get('complex')), value);
        T.eq(resultOf(store.get(7)), 'just text');
        T.eq(resultOf(store.get('7')), undefined, '7 and "7" are different keys');
        T.eq(resultOf(store.getKey('number')), 'number');
        T.eq(resultOf(store.getKey('missing')), undefined);
        T.same(resultOf(store.getAllKeys()), [7, 'complex', 'number']);
        T.same(resultOf(store.getAll()), ['just text', value, 3.5]);
        T.eq(resultOf(store.get({})), 'error', 'an object is no key');
    });

    T.test('get of a missing key succeeds with undefined', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('s'); });
        var request = storeOf(db, 's').get('nothing here');
        T.eq(resultOf(request), undefined);
        T.eq(request.readyState, 'done');
    });

    T.test('delete, clear and count', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('s'); });
        var store = storeOf(db, 's');
        [1, 2, 3].forEach(function (id) { store.add({ id: id }); });
        T.eq(resultOf(store.count()), 3);
        T.eq(resultOf(store.count(2)), 1);
        T.eq(resultOf(store.count(0)), 0, 'the key 0 counts the records with key 0');
        T.eq(resultOf(store.delete(2)), '');
        T.eq(resultOf(store.count()), 2);
        T.eq(resultOf(store.clear()), null);
        T.eq(resultOf(store.count()), 0);
    });

    T.test('indexes read their own column', function () {
        var people = null;
        var db = freshDatabase(function (d) {
            people = d.createObjectStore('people');
            people.createIndex('byName', 'name', { unique: true });
            people.createIndex('byTeam', 'team');
        });
        T.eq(people.index('byName').keyPath, 'name');
        T.eq(people.index('byName').unique, true);
        T.eq(people.index('byName').objectStore, 'people');
        T.eq(people.index('nope'), undefined);
        people.add({ id: 1, name: 'ann', team: 'red' });
        people.add({ id: 2, name: 'bob', team: 'red' });
        T.eq(resultOf(people.add({ id: 3, name: 'ann', team: 'blue' })), 'error', 'unique');
        T.same(resultOf(people.index('byName').get('bob')), { id: 2, name: 'bob', team: 'red' });
        T.eq(resultOf(people.index('byName').get('nobody')), undefined);
        T.eq(resultOf(people.index('byName').getKey('bob')), 2);
        T.eq(resultOf(people.index('byTeam').count('red')), 2);
        T.eq(resultOf(people.index('byTeam').count('blue')), 0);
        T.same(resultOf(people.index('byTeam').getAllKeys()), [1, 2]);
        people.deleteIndex('never made');
        T.same(people.indexNames, ['byName', 'byTeam']);
        people.deleteIndex('byName');
        T.same(people.indexNames, ['byTeam']);
        T.eq(resultOf(people.add({ id: 3, name: 'ann' })), 3, 'no longer unique');
        db.close();
    });

    T.test('a cursor over three rows answers four times, each on a later turn', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('s'); });
        var store = storeOf(db, 's');
        ['c', 'a', 'b'].forEach(function (id, i) { store.add({ id: id, n: i }); });
        settle();
        var seen = [];
        var request = store.openCursor();
        request.onsuccess = function () {
            var cursor = request.result;
            seen.push(cursor ? cursor.key + '=' + cursor.value.n : null);
            if (cursor) {
                var before = seen.length;
                cursor.continue();
                T.eq(seen.length, before, 'continue answers later, not from inside the call');
            }
        };
        settle(function () { return seen.length === 4; });
        T.same(seen, ['a=1', 'b=2', 'c=0', null]);
        T.eq(request.result, null);
    });

    T.test('advance skips rows, and a cursor over no rows answers first with a cursor', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('s'); d.createObjectStore('empty'); });
        var store = storeOf(db, 's');
        [1, 2, 3].forEach(function (id) { store.add({ id: id }); });
        var keys = [];
        var request = store.openKeyCursor();
        request.onsuccess = function () {
            var cursor = request.result;
            keys.push(cursor ? cursor.key : null);
            if (cursor && keys.length === 1)
                cursor.advance(2);
        };
        settle(function () { return keys.length === 2; });
        T.same(keys, [1, 3]);

        var empty = [];
        var emptyRequest = storeOf(db, 'empty').openCursor();
        emptyRequest.onsuccess = function () {
            var cursor = emptyRequest.result;
            empty.push(cursor === null ? null : [cursor.key, cursor.value, cursor.direction]);
            if (cursor)
                cursor.continue();
        };
        settle(function () { return empty.length === 2; });
        T.same(empty, [[undefined, undefined, 'next'], null]);
    });

    T.test('cursor.delete deletes the record under the cursor', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('s'); });
        var store = storeOf(db, 's');
        [1, 2, 3].forEach(function (id) { store.add({ id: id }); });
        var request = store.openCursor();
        request.onsuccess = function () {
            var cursor = request.result;
            if (!cursor)
                return;
            if (cursor.primaryKey === 2)
                cursor.delete();
            cursor.continue();
        };
        settle(function () { return request.readyState === 'done' && request.result === null; });
        T.same(resultOf(store.getAllKeys()), [1, 3]);
    });

    T.test('a transaction completes once its requests are done, or errs and aborts', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('s'); });
        var log = [];
        var good = db.transaction('s', 'readwrite');
        good.oncomplete = function (event) { log.push('good complete ' + (event.target === good)); };
        good.objectStore('s').add({ id: 1 }).onsuccess = function () { log.push('good add'); };
        var bad = db.transaction(['s'], 'readwrite');
        bad.onerror = function () { log.push('bad error ' + bad.error.code); };
        bad.onabort = function () { log.push('bad abort'); };
        bad.oncomplete = function () { log.push('bad complete'); };
        bad.objectStore('s').add({ id: 1 }).onerror = function () { log.push('bad add'); };
        var idle = db.transaction('s');
        idle.oncomplete = function () { log.push('idle complete'); };
        T.same(log, [], 'nothing within the turn');
        settle(function () { return log.length >= 6; });
        T.same(log.slice().sort(),
            ['bad abort', 'bad add', 'bad error 0', 'good add', 'good complete true', 'idle complete']);
        T.ok(log.indexOf('good add') < log.indexOf('good complete true'), 'the request before its transaction');
        T.ok(log.indexOf('bad error 0') < log.indexOf('bad abort'), 'error, then abort');
        settle();
        T.eq(log.length, 6, 'each transaction ends once');
    });

    T.test('a thousand reads in one turn all answer, and their transaction completes', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('s'); });
        var store = storeOf(db, 's');
        for (var i = 0; i < 1000; i++)
            store.put({ id: i, value: 'v' + i });
        settle(function () { return false; }, 3);
        var reads = db.transaction('s');
        var complete = 0;
        reads.oncomplete = function () { complete++; };
        var values = [];
        for (var j = 0; j < 1000; j++) {
            (function (k) {
                reads.objectStore('s').get(k).onsuccess = function (event) {
                    values[k] = event.target.result && event.target.result.value;
                };
            })(j);
        }
        settle(function () { return complete > 0; }, 60);
        var wrong = 0;
        for (var n = 0; n < 1000; n++)
            wrong += values[n] === 'v' + n ? 0 : 1;
        T.eq(wrong, 0, 'every read has its own value');
        T.eq(complete, 1, '"complete" once');
    });

    T.test('a transaction hands out only its own stores, once their tables exist', function () {
        var db = freshDatabase(function (d) { d.createObjectStore('a'); });
        var transaction = db.transaction('a');
        T.eq(transaction.objectStore('b'), null);
        T.eq(transaction.objectStore(''), null);
        var store = transaction.objectStore('a');
        T.eq(transaction.objectStore('a'), store, 'the same store object');
        T.eq(store.keyPath, 'id');
        T.eq(db.transaction('missing').objectStore('missing'), null, 'no table of that name');
        T.eq(transaction.objectStoreNames.contains('a'), true);
        T.eq(transaction.objectStoreNames.item(5), '');
    });

    T.test('cmp compares the texts of its arguments', function () {
        T.eq(indexedDB.cmp(1, 2), -1);
        T.eq(indexedDB.cmp(10, 9), -1);
        T.eq(indexedDB.cmp('b', 'a'), 1);
        T.eq(indexedDB.cmp('same', 'same'), 0);
    });

    T.finish();
})();
