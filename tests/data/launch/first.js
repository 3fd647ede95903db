console.log('page: external first.js');
