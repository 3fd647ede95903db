// Bundles the built-in scripts with esbuild: each entry under scripts/ and the modules it imports
// become one script that runs them once, in import order, inside one closure.
//
// A system's script half lives beside the system (the 2D canvas's beside runtime/graphics/canvas,
// and so on); the built-in scripts import it as "system:<file>", and systemModules below says
// where each is. Such a module imports the environment's own modules by relative path, so node
// can load it alone in the tests.
//
// node bundle_builtin_scripts.mjs <output folder> <depfile> <generated modules folder>
// Writes ZXMLParser.js, WAGame.js and WebGame.js to the output folder, and a Makefile-style
// depfile naming every source read, so the build reruns when any of them changes. Modules the
// build generates (from the C++ tables they must agree with) are imported as "generated:<file>"
// from the generated modules folder.

import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const [outputFolder, depfile, generatedFolder] = process.argv.slice(2);
if (!outputFolder || !depfile || !generatedFolder) {
    console.error('usage: node bundle_builtin_scripts.mjs <output folder> <depfile> <generated modules folder>');
    process.exit(2);
}

const require = createRequire(import.meta.url);
let build;
try {
    ({ build } = require('esbuild'));
    require.resolve('@xmldom/xmldom/package.json');
} catch (error) {
    console.error('bundle_builtin_scripts: ' + error.message);
    console.error('node_modules is missing or incomplete: run scripts/install-deps.sh (npm ci).');
    process.exit(1);
}
const xmldomFolder = path.dirname(require.resolve('@xmldom/xmldom/package.json'));
const xmldomVersion = JSON.parse(readFileSync(path.join(xmldomFolder, 'package.json'), 'utf8')).version;
const xmldomLicense = readFileSync(path.join(xmldomFolder, 'LICENSE'), 'utf8').trim();

const systemModules = {
    'canvas2d.js': 'runtime/graphics/canvas/canvas2d.js',
    'glbatch.js': 'runtime/graphics/glbatch/glbatch.js',
    'nativeRender.js': 'runtime/displaylist/nativeRender.js',
    'indexedDB.js': 'runtime/storage/indexedDB.js',
    'xmlHttpRequest.js': 'runtime/net/xmlHttpRequest.js',
    'webSocket.js': 'runtime/websocket/webSocket.js',
    'audio.js': 'runtime/media/audio.js',
    'video.js': 'runtime/media/video.js',
};

const systemModulePlugin = {
    name: 'system-and-generated-modules',
    setup(build) {
        build.onResolve({ filter: /^system:/ }, (args) => {
            const name = args.path.slice('system:'.length);
            if (!Object.prototype.hasOwnProperty.call(systemModules, name))
                return { errors: [{ text: args.path + ' is not in the table of system modules' }] };
            return { path: path.join(root, systemModules[name]) };
        });
        build.onResolve({ filter: /^generated:/ }, (args) => ({
            path: path.resolve(generatedFolder, args.path.slice('generated:'.length)),
        }));
    },
};

function comment(text) {
    return text.split('\n').map((line) => ('// ' + line).trimEnd()).join('\n');
}

const scripts = [
    {
        name: 'ZXMLParser.js',
        banner: comment('velmo://native/ZXMLParser.js: @xmldom/xmldom ' + xmldomVersion +
            ', installing only DOMParser.\n\n' + xmldomLicense),
    },
    {
        name: 'WAGame.js',
        banner: comment('velmo://native/WAGame.js: the mini-game adapter.'),
    },
    {
        name: 'WebGame.js',
        banner: comment('velmo://native/WebGame.js: the browser environment.'),
    },
];

mkdirSync(outputFolder, { recursive: true });
const inputs = new Set();
for (const script of scripts) {
    const outfile = path.join(outputFolder, script.name);
    const result = await build({
        entryPoints: [path.join(here, 'scripts', script.name)],
        outfile,
        absWorkingDir: root,
        bundle: true,
        keepNames: true,
        format: 'iife',
        target: 'es2020',
        charset: 'ascii',
        legalComments: 'none',
        banner: { js: script.banner },
        metafile: true,
        plugins: [systemModulePlugin],
        logLevel: 'warning',
    });
    for (const input of Object.keys(result.metafile.inputs))
        inputs.add(path.resolve(root, input));
}

const escape = (file) => file.replace(/ /g, '\\ ');
// One target is enough: every output comes from the same command.
const target = escape(path.resolve(outputFolder, scripts[0].name));
writeFileSync(depfile, target + ': ' + [...inputs].sort().map(escape).join(' \\\n  ') + '\n');
