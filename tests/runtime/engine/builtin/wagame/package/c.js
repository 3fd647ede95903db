exports.name = 'c';
