console.log('page: written.js');
