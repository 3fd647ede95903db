module.exports = { a: require('./a.js').name, c: require('/c').name, file: 'lib/b' };
