// store_add and store_put over the queue of in-line records, evaluated once per context by the
// IndexedDB bindings (IndexedDbRecordQueue.h says why records are queued and how they are laid out).
// The text is one function expression: (add, put, started, take) => [storeAdd, storePut, flush].
(function (add, put, started, take) {
    var apply = Reflect.apply, toText = String;
    var kInitialWords = 1024, kKeptWords = 65536, kMaxUnits = 1048576;
    var words = new Float64Array(kInitialWords), wordCount = 0;
    // The texts, one after another: appending a string makes no copy of it, and native code reads
    // the whole in one piece.
    var texts = '';
    // take's arguments: the words and their count, the texts, then the objects.
    var kObjectsAt = 3, kMaxObjects = 4096, args = [], objectCount = 0, queued = 0;
    var kept = [], reading = false;
    // The texts last sent at their places (store, key path, each field's name): a text that repeats
    // goes as the length -1 (a burst repeats one store and one shape).
    var lastStore, lastKeyPath, lastNames = [];

    async function atTurnEnd() {
        await undefined;
        flush();
    }
    function flush() {
        if (queued === 0)
            return;
        args[0] = words;
        args[1] = wordCount;
        args[2] = texts;
        args.length = kObjectsAt + objectCount;
        apply(take, undefined, args);
        wordCount = objectCount = queued = 0;
        texts = '';
        args.length = 0;
        lastStore = lastKeyPath = undefined;
        lastNames.length = 0;
        if (words.length > kKeptWords)
            words = new Float64Array(kInitialWords);
    }
    // The length doubled until it holds what is needed.
    function sizeFor(length, needed) {
        while (length < needed)
            length *= 2;
        return length;
    }
    function copied(from, to, count) {
        for (var i = 0; i < count; i++)
            to[i] = from[i];
        return to;
    }
    // Appends the text and answers its count of UTF-16 units.
    function text(s) {
        texts += s;
        return s.length;
    }
    function queue(self, isPut, store, callbacks, keyPath, value) {
        var outer = !reading, fields = outer ? kept : [], n = 0, thrown = null;
        if (value !== null && (typeof value === 'object' || typeof value === 'function')) {
            reading = true;
            try {
                for (var name in value) {
                    var field;
                    try { field = value[name]; } catch (e) { field = undefined; }
                    fields[n++] = name;
                    fields[n++] = field;
                }
            } catch (e) {
                thrown = [e];
            } finally {
                if (outer)
                    reading = false;
            }
        }
        if (typeof store !== 'string')
            store = toText(store);
        if (isPut && typeof keyPath !== 'string')
            keyPath = toText(keyPath);
        var need = wordCount + 4 + 3 * (n >> 1);
        if (need > words.length)
            words = copied(words, new Float64Array(sizeFor(words.length, need)), wordCount);
        var w = wordCount;
        words[w++] = isPut ? 1 : 0;
        words[w++] = store === lastStore ? -1 : text(lastStore = store);
        words[w++] = !isPut ? 0 : keyPath === lastKeyPath ? -1 : text(lastKeyPath = keyPath);
        var countAt = w++, stored = 0;
        if (thrown) {
            stored = -1;
        } else {
            for (var i = 0; i < n; i += 2) {
                var v = fields[i + 1], type = typeof v, fieldName = fields[i];
                if (type === 'number') {
                    if (v !== v)
                        continue;
                    words[w++] = fieldName === lastNames[stored] ? -1 : text(lastNames[stored] = fieldName);
                    words[w++] = 1;
                    words[w++] = v;
                } else if (type === 'string') {
                    words[w++] = fieldName === lastNames[stored] ? -1 : text(lastNames[stored] = fieldName);
                    words[w++] = 3;
                    words[w++] = text(v);
                } else if (type === 'boolean') {
                    words[w++] = fieldName === lastNames[stored] ? -1 : text(lastNames[stored] = fieldName);
                    words[w++] = 2;
                    words[w++] = v ? 1 : 0;
                } else {
                    continue;
                }
                stored++;
            }
        }
        words[countAt] = stored;
        wordCount = w;
        args[kObjectsAt + objectCount++] = self;
        args[kObjectsAt + objectCount++] = callbacks;
        if (thrown)
            args[kObjectsAt + objectCount++] = thrown[0];
        if (queued++ === 0) {
            started();
            atTurnEnd();
        }
        // A call's arguments lie on the engine's stack, and the texts are read in one piece: a long
        // burst goes in parts.
        if (objectCount >= kMaxObjects || texts.length >= kMaxUnits)
            flush();
    }
    return [
        function store_add(store, callbacks, value, key) {
            if (key !== undefined) {
                flush();
                return apply(add, this, [store, callbacks, value, key]);
            }
            queue(this, false, store, callbacks, undefined, value);
        },
        function store_put(store, callbacks, keyPath, value, key) {
            if (key !== undefined) {
                flush();
                return apply(put, this, [store, callbacks, keyPath, value, key]);
            }
            queue(this, true, store, callbacks, keyPath, value);
        },
        flush,
    ];
})
