// A script left async: it runs as it arrives, and lets the server answer the engine.
orderHeard.push('async ran');
var orderRelease = new XMLHttpRequest();
orderRelease.open('GET', orderServer + '/release/engine-' + orderRun, true);
orderRelease.send();
