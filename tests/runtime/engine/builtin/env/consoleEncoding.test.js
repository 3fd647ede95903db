// "encodeArgs": console arguments as the runtime's script console receives them.
(function () {
    var T = VelmoTest;
    var encode = velmo_native.encodeArgs;

    T.test('values JSON can carry stay as they are', function () {
        T.same(encode(true, 1.5, 'text', null), { a: [true, 1.5, 'text', null] });
        T.same(encode(), { a: [] });
    });

    T.test('values JSON cannot carry become records', function () {
        function namedFunction() {}
        var result = encode(undefined, namedFunction, 12345678901234567890n, Symbol.for('key'), Symbol('local'));
        T.same(result.a[0], { t: 0 });
        T.same(result.a[1], { t: 4, v: 'namedFunction' });
        T.same(result.a[2], { t: 7, v: '12345678901234567890' });
        T.same(result.a[3], { t: 8, v: 'key' });
        T.same(result.a[4], { t: 8, v: undefined });
        T.eq(result.o, undefined, 'no object met, no "o"');
    });

    T.test('each kind of object gets its record', function () {
        var error = new TypeError('bad thing');
        var cases = [
            [new String('str'), { t: 3, v: 'str' }],
            [new Number(4.5), { t: 2, v: 4.5 }],
            [new Boolean(false), { t: 1, v: false }],
            [error, { t: 20, n: 'TypeError', m: 'bad thing', s: error.stack }],
            [new Date(86400000), { t: 4, v: 86400000 }],
            [/a+b/gi, { t: 5, s: 'a+b', f: 'gi' }],
            [[], { t: 10, l: 0 }],
            [new ArrayBuffer(12), { t: 30, l: 12 }],
            [new Int8Array(0), { t: 31, l: 0 }],
            [new Uint8Array(0), { t: 32, l: 0 }],
            [new Uint8ClampedArray(0), { t: 33, l: 0 }],
            [new Int16Array(0), { t: 34, l: 0 }],
            [new Uint16Array(0), { t: 35, l: 0 }],
            [new Int32Array(0), { t: 36, l: 0 }],
            [new Uint32Array(0), { t: 37, l: 0 }],
            [new Float32Array(0), { t: 38, l: 0 }],
            [new Float64Array(0), { t: 39, l: 0 }],
            [new DataView(new ArrayBuffer(4)), { t: 40 }],
            [new Set([1, 2]), { t: 11, s: 2 }],
            [new Map([[1, 2]]), { t: 12, s: 1 }],
            [new WeakSet(), { t: 13 }],
            [new WeakMap(), { t: 14 }],
            [{}, {}],
            [Object.create(null), {}],
            [new (function Sprite() {})(), { n: 'Sprite' }],
        ];
        cases.forEach(function (c) {
            var result = encode(c[0]);
            T.same(result.a, [{ t: 6, v: 0 }], 'reference');
            T.same(result.o, [c[1]], Object.prototype.toString.call(c[0]));
        });
    });

    T.test('enumerable properties are encoded in for-in order', function () {
        var result = encode({ b: 1, a: 'x', u: undefined, nested: { deep: true } });
        T.same(result.a, [{ t: 6, v: 0 }]);
        T.same(result.o, [
            { p: { b: 1, a: 'x', u: { t: 0 }, nested: { t: 6, v: 1 } } },
            { p: { deep: true } },
        ]);
        T.same(encode([7, 'y']).o, [{ t: 10, l: 2, p: { 0: 7, 1: 'y' } }]);
    });

    T.test('a String object lists only its writable own properties', function () {
        var s = new String('ab');
        s.extra = 5;
        T.same(encode(s).o, [{ t: 3, v: 'ab', p: { extra: 5 } }]);
    });

    T.test('an object met again is referred to by the same index', function () {
        var shared = { v: 1 };
        var self = { name: 'self' };
        self.me = self;
        var result = encode(shared, self, shared);
        T.same(result.a, [{ t: 6, v: 0 }, { t: 6, v: 1 }, { t: 6, v: 0 }]);
        T.same(result.o[1], { p: { name: 'self', me: { t: 6, v: 1 } } });
    });

    T.test('after 100 records references are -1', function () {
        var many = [];
        for (var i = 0; i < 101; i++)
            many.push({ i: i });
        var result = encode.apply(null, many);
        T.eq(result.o.length, 100);
        T.same(result.a[99], { t: 6, v: 99 });
        T.same(result.a[100], { t: 6, v: -1 });
    });

    T.test('a property whose read throws is encoded as its exception', function () {
        var object = {};
        Object.defineProperty(object, 'broken', {
            enumerable: true,
            get: function () { throw new Error('no read'); },
        });
        T.same(encode(object).o, [{ p: { broken: '[Exception: no read]' } }]);
    });

    T.test('the result survives JSON', function () {
        var text = JSON.stringify(encode(undefined, [1], { f: function () {} }));
        T.eq(text, '{"a":[{"t":0},{"t":6,"v":0},{"t":6,"v":1}],"o":[{"t":10,"l":1,"p":{"0":1}},{"p":{"f":{"t":4,"v":"f"}}}]}');
    });

    T.finish();
})();
