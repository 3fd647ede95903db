// Mini-games may not evaluate code from text: eval goes, and Function answers only the one use
// libraries make of it, finding the global object ("return this"), with a fixed empty object.

export function neuterCodeEvaluation(window) {
    const prototype = window.Function.prototype;
    const stand = {};
    function Function() {
        if (arguments.length > 0 && arguments[arguments.length - 1] === 'return this')
            return function () { return stand; };
        return undefined;
    }
    Function.prototype = prototype;
    prototype.constructor = Function;
    window.eval = null;
    window.Function = Function;
}
