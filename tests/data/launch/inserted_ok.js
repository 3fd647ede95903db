console.log('page: the trusted inserted script ran');
