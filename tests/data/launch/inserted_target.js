console.log('page: an untrusted script ran');
