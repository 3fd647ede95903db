// Helpers of the adapter's tests (mode 2, where velmo_native stays): the messages the adapter
// sends the shell, and the shell's messages to it.
var WxTest = (function () {
    'use strict';
    var T = VelmoTest;

    return {
        // Records what the adapter sends the shell for the rest of the test: a list of
        // {name, value} with the value parsed when it is JSON.
        captureShell: function () {
            var sent = [];
            T.stubNative('sendInfoToPlugin', function (json) {
                var message = JSON.parse(json);
                var value = message.value;
                try {
                    value = JSON.parse(value);
                } catch (e) { /* kept as text */ }
                sent.push({ name: message.functionName, value: value });
            });
            return sent;
        },
        // The shell's message with the value given as an object.
        fromShell: function (name, value) {
            velmo_native.invokeCallback(JSON.stringify({ functionName: name, value: JSON.stringify(value) }));
        },
        // The id of the latest object of the type the adapter announced in `sent`.
        lastObject: function (sent, type) {
            for (var i = sent.length - 1; i >= 0; i--) {
                if (sent[i].name === 'RTObjCreate' && sent[i].value.type === type)
                    return sent[i].value.obj;
            }
            return undefined;
        },
        // Replaces velmo_native[name] by value (an object such as fs or textInput) for the test.
        replaceNative: function (name, value) {
            var original = velmo_native[name];
            velmo_native[name] = value;
            if (velmo_native[name] !== value)
                throw new Error('velmo_native.' + name + ' cannot be replaced');
            return function () { velmo_native[name] = original; };
        },
        // The messages in `sent` of the names given, as [name, value] pairs.
        named: function (sent, names) {
            return sent.filter(function (m) { return names.indexOf(m.name) >= 0; })
                .map(function (m) { return [m.name, m.value]; });
        },
    };
})();
