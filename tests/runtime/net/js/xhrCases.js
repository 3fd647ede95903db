// XMLHttpRequest cases whose event sequences the runtime shares with a browser: the same file
// runs inside the game (xmlHttpRequest.test.js) and on a page in headless chromium
// (tests/tools/record_xhr_events.mjs), which recorded the committed sequences in
// xhrEvents.chromium.json. Each event is written "type:readyState:status".
//
// `start(url)` opens and sends a case's requests and answers their recorders; the case is over
// when every recorder is finished. A URL names a route of the loopback fault server
// (tests/support/http_fault_server.py); the game answers "/res/preloaded.txt" from its preload
// folder, the browser from the server.
var XhrCases = (function () {
    'use strict';
    var TYPES = ['readystatechange', 'loadstart', 'progress', 'load', 'error', 'timeout', 'abort', 'loadend'];

    function recorder() {
        var xhr = new XMLHttpRequest();
        var events = [];
        TYPES.forEach(function (type) {
            xhr.addEventListener(type, function () { events.push(type + ':' + xhr.readyState + ':' + xhr.status); });
        });
        return { xhr: xhr, events: events };
    }
    function get(url, path, async) {
        var r = recorder();
        r.xhr.open('GET', url(path), async);
        r.xhr.send();
        return r;
    }
    // The outcome event came; a browser's loadend, when it sends one, follows it at once.
    function finished(r) {
        return r.events.some(function (e) { return /^(load|error|timeout|abort):/.test(e); });
    }

    var cases = [
        { name: 'async', start: function (url) { return [get(url, '/res/case-async?size=20', true)]; } },
        { name: 'sync', start: function (url) { return [get(url, '/res/case-sync?size=20', false)]; } },
        {
            name: 'joined',
            start: function (url) {
                var a = recorder(), b = recorder();
                a.xhr.open('GET', url('/res/case-joined?size=20'), true);
                b.xhr.open('GET', url('/res/case-joined?size=20'), true);
                a.xhr.send();
                b.xhr.send();
                return [a, b];
            },
        },
        { name: 'status404', start: function (url) { return [get(url, '/status/404', true)]; } },
        {
            name: 'redirect',
            start: function (url) {
                return [get(url, '/redirect/302?to=' + encodeURIComponent(url('/res/case-redirect?size=20')), true)];
            },
        },
        { name: 'preload', start: function (url) { return [get(url, '/res/preloaded.txt', true)]; } },
        {
            name: 'timeout',
            start: function (url) {
                var r = recorder();
                r.xhr.open('GET', url('/stallhead?case'), true);
                r.xhr.timeout = 200;
                r.xhr.send();
                return [r];
            },
        },
        {
            name: 'abort',
            start: function (url) {
                var r = get(url, '/stallhead?abort', true);
                r.xhr.abort();
                return [r];
            },
        },
    ];
    return { cases: cases, finished: finished };
})();
