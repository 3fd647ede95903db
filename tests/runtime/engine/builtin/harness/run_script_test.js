'use strict';
// Runs one built-in script test file under node: boots the built-in scripts into a fake runtime
// (fakeNative.js), then evaluates the test library and the test file, which print "N passed,
// N failed". Exit status 0 only when every test passed.
//
// node run_script_test.js --scripts <bundled script folder> --native-functions <generated list>
//     [--mode N] [--option key=value]... <test.js>

const path = require('node:path');
const { createWorld } = require('./fakeNative');

function parseArguments(argv) {
    const settings = { mode: 0, options: {}, scripts: null, nativeFunctions: null, test: null };
    for (let i = 0; i < argv.length; i++) {
        const arg = argv[i];
        if (arg === '--scripts')
            settings.scripts = argv[++i];
        else if (arg === '--native-functions')
            settings.nativeFunctions = argv[++i];
        else if (arg === '--mode')
            settings.mode = Number(argv[++i]);
        else if (arg === '--option') {
            const [key, ...value] = argv[++i].split('=');
            settings.options[key] = value.join('=');
        } else
            settings.test = arg;
    }
    if (!settings.scripts || !settings.nativeFunctions || !settings.test) {
        console.error('usage: node run_script_test.js --scripts <folder> --native-functions <file> ' +
                      '[--mode N] [--option k=v] <test.js>');
        process.exit(2);
    }
    return settings;
}

const settings = parseArguments(process.argv.slice(2));
const world = createWorld({ nativeFunctions: settings.nativeFunctions, mode: settings.mode, options: settings.options });
let result = null;
world.global.VelmoTestHost = {
    advance: (seconds) => world.advance(seconds),
    print: (text) => process.stdout.write(String(text) + '\n'),
    finish: (passed, failed) => {
        result = { passed, failed };
        process.stdout.write(passed + ' passed, ' + failed + ' failed\n');
    },
};

if (!world.bootBuiltins(settings.scripts)) {
    console.error('the built-in scripts did not evaluate');
    process.exit(1);
}
const library = path.join(__dirname, '..', 'lib', 'testing.js');
world.evaluate(library, library);
world.evaluate(settings.test, settings.test);
if (result === null) {
    console.error(settings.test + ' did not finish');
    process.exit(1);
}
process.exit(result.failed === 0 && result.passed > 0 ? 0 : 1);
