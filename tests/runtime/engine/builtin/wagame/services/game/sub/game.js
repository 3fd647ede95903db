// The subpackage's entry: the main game checks that it ran, and that it runs as a module.
GameGlobal.subpackageRan = typeof module === 'object' && module.exports === exports;
