// The engine an inserted game needs first.
var orderEngineReady = true;
orderHeard.push('engine ran');
