// For the tests of promise-based clients: awaitSettled(promise) runs frames until the promise
// settles (at most 60) and answers its value, or throws with the reason it was rejected for.
function awaitSettled(promise) {
    var outcome = null;
    promise.then(function (value) { outcome = { value: value }; },
        function (error) { outcome = { error: error }; });
    for (var i = 0; i < 60 && outcome === null; i++)
        VelmoTest.advance(1);
    if (outcome === null)
        throw new Error('the promise never settled');
    if (outcome.error !== undefined)
        throw new Error('rejected: ' + outcome.error);
    return outcome.value;
}
