// Requires itself while loading: it receives what it has exported so far.
exports.early = 1;
var me = require('./self');
exports.sawEarly = me.early;
exports.same = me === exports;
