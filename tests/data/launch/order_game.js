// The game, which fails without its engine.
orderHeard.push('game ran, engine ready ' + (typeof orderEngineReady !== 'undefined'));
