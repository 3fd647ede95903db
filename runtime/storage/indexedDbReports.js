// The reports function of the IndexedDB bindings, evaluated once per context. It calls the
// reports of one IndexedDbReportCall: [next, target, argument, ...], the argument false
// for a failure (onError) and anything else for a success (onSuccess). The
// position of the next report is kept in the array and moved on before its handler runs, so after a
// handler threw, the native side calls again and delivery goes on with the report after it. Each
// handler is read once and called with its object as this, as the engine's own call would: through
// the engine's fast form of handler.call while that is the original Function.prototype.call (kept
// when the bindings are registered, before any game script runs), else through Reflect.apply, so
// a game that replaces either changes nothing here.
(function () {
    var call = Function.prototype.call, apply = Reflect.apply;
    return function (reports) {
        for (var at = reports[0]; at < reports.length; at = reports[0]) {
            reports[0] = at + 2;
            var target = reports[at], argument = reports[at + 1];
            var handler = target[argument === false ? 'onError' : 'onSuccess'];
            if (typeof handler !== 'function')
                continue;
            if (handler.call === call)
                handler.call(target, argument);
            else
                apply(handler, target, [argument]);
        }
    };
})()
