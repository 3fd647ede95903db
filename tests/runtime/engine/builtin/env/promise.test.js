// The window's Promise beyond Promises/A+ (which its own suite checks): its error texts, its
// statics, and reactions that run on the runtime's timer turn instead of as microtasks.
(function () {
    var T = VelmoTest;

    function settled(promise) {
        var state = { status: 'pending' };
        promise.then(
            function (value) { state.status = 'fulfilled'; state.value = value; },
            function (reason) { state.status = 'rejected'; state.reason = reason; });
        return state;
    }

    function typeErrorWith(message, error, what) {
        T.ok(error instanceof TypeError, what + ' is a TypeError');
        T.eq(error.message, message, what);
    }

    T.test('the window holds this Promise, named Promise', function () {
        T.ok(Promise !== Object.getPrototypeOf(Object.getPrototypeOf(Promise.prototype)).constructor,
            'not the engine\'s');
        T.eq(Promise.name, 'Promise');
        T.eq(Object.prototype.toString.call(Promise.resolve()), '[object Promise]');
    });

    T.test('the prototype of its prototype is a resolved engine promise', function () {
        var base = Object.getPrototypeOf(Promise.prototype);
        var EnginePromise = Object.getPrototypeOf(base).constructor;
        T.ok(base instanceof EnginePromise);
        T.ok(Promise.resolve(1) instanceof EnginePromise, 'so instanceof sees an engine promise');
    });

    T.test('the constructor refuses a missing resolver and a call without new', function () {
        typeErrorWith('You must pass a resolver function as the first argument to the promise constructor',
            T.thrown(function () { new Promise(); }), 'no resolver');
        typeErrorWith('You must pass a resolver function as the first argument to the promise constructor',
            T.thrown(function () { new Promise('not a function'); }), 'a resolver that is no function');
        typeErrorWith("Failed to construct 'Promise': Please use the 'new' operator, this object constructor cannot be called as a function.",
            T.thrown(function () { Promise(function () {}); }), 'without new');
    });

    T.test('resolving a promise with itself rejects it', function () {
        T.stubNative('uncaughtPromise');
        var resolveLater;
        var promise = new Promise(function (resolve) { resolveLater = resolve; });
        var state = settled(promise);
        resolveLater(promise);
        T.advance(1);
        T.eq(state.status, 'rejected');
        typeErrorWith('You cannot resolve a promise with itself', state.reason, 'self resolution');
    });

    T.test('a callback returning its own promise rejects it', function () {
        var derived = Promise.resolve(1).then(function () { return derived; });
        var state = settled(derived);
        T.advance(2);
        T.eq(state.status, 'rejected');
        typeErrorWith('A promises callback cannot return that same promise.', state.reason, 'own promise');
    });

    T.test('all', function () {
        var empty = Promise.all([]);
        var emptyState = settled(empty);
        var mixed = settled(Promise.all([1, Promise.resolve(2), { then: function (f) { f(3); } }]));
        var failing = settled(Promise.all([Promise.resolve(1), Promise.reject('no'), new Promise(function () {})]));
        var notArray = settled(Promise.all('abc'));
        T.advance(1);
        T.same([emptyState.status, emptyState.value], ['fulfilled', []], 'an empty array fulfils with []');
        T.same([mixed.status, mixed.value], ['fulfilled', [1, 2, 3]], 'values in entry order');
        T.same([failing.status, failing.reason], ['rejected', 'no'], 'the first rejection');
        T.eq(notArray.status, 'rejected');
        T.ok(notArray.reason instanceof Error && !(notArray.reason instanceof TypeError), 'a plain Error');
        T.eq(notArray.reason.message, 'Array Methods must be provided an Array');
    });

    T.test('race', function () {
        var first = settled(Promise.race([new Promise(function () {}), Promise.resolve('fast')]));
        var notArray = settled(Promise.race({}));
        var empty = settled(Promise.race([]));
        T.advance(2);
        T.same([first.status, first.value], ['fulfilled', 'fast']);
        T.eq(notArray.status, 'rejected');
        typeErrorWith('You must pass an array to race.', notArray.reason, 'race of a non-array');
        T.eq(empty.status, 'pending', 'an empty race never settles');
    });

    T.test('resolve gives back a promise of this constructor and wraps anything else', function () {
        var own = Promise.resolve(5);
        T.eq(Promise.resolve(own), own);
        var thenable = { then: function (f) { f('from thenable'); } };
        var wrapped = Promise.resolve(thenable);
        T.ok(wrapped !== thenable && wrapped instanceof Promise);
        var state = settled(wrapped);
        T.advance(1);
        T.eq(state.value, 'from thenable');
    });

    T.test('finally passes the value or the reason through', function () {
        var calls = [];
        var kept = settled(Promise.resolve('v').finally(function () { calls.push('f1'); return 'ignored'; }));
        var rejected = settled(Promise.reject('r').finally(function () { calls.push('f2'); }));
        var replaced = settled(Promise.resolve('v').finally(function () { throw 'from finally'; }));
        var passed = settled(Promise.resolve('plain').finally('not a function'));
        T.advance(2);
        T.same(calls, ['f1', 'f2']);
        T.same([kept.status, kept.value], ['fulfilled', 'v']);
        T.same([rejected.status, rejected.reason], ['rejected', 'r']);
        T.same([replaced.status, replaced.reason], ['rejected', 'from finally']);
        T.same([passed.status, passed.value], ['fulfilled', 'plain']);
    });

    T.test('finally waits for its callback\'s promise', function () {
        var release;
        var order = [];
        Promise.resolve('v').finally(function () {
            return new Promise(function (resolve) { release = resolve; });
        }).then(function (value) { order.push(value); });
        T.advance(2);
        T.same(order, [], 'still waiting');
        release();
        T.advance(1);
        T.same(order, ['v']);
    });

    T.test('reactions run on the timer turn, after the code that queued them', function () {
        var order = [];
        Promise.resolve().then(function () { order.push('reaction'); });
        order.push('sync');
        T.same(order, ['sync']);
        velmo_native.onTick(0);
        T.same(order, ['sync'], 'not during onTick');
        T.advance(1);
        T.same(order, ['sync', 'reaction']);
    });

    T.test('reactions queued by a flush run in that same flush', function () {
        var order = [];
        var depth = 0;
        function step() {
            order.push(depth);
            if (++depth < 1500)
                return Promise.resolve().then(step);
        }
        Promise.resolve().then(step);
        T.advance(1);
        T.eq(order.length, 1500, 'past the queue\'s first 1,000 slots in one turn');
    });

    T.finish();
})();
