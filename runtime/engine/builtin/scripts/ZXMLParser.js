// velmo://native/ZXMLParser.js: the xmldom library's SAX reader, DOM and DOMParser, bundled into
// one closure whose only effect is the global DOMParser. It runs before the browser environment,
// so it installs on the script global itself rather than on `window`.
//
// Most games never parse XML, and running the library's modules (its entity tables and DOM
// classes) is a large share of the start-up's script time. So the constructor installed here is
// ours, and the library's modules run on its first call: `require` inside a function is what
// keeps the bundler from running them when the script is evaluated. Afterwards every call goes
// straight to the library's DOMParser, and the prototype chain holds the library's methods.

let LibraryParser = null;

function library() {
    if (!LibraryParser) {
        LibraryParser = require('@xmldom/xmldom').DOMParser;
        Object.setPrototypeOf(DOMParser.prototype, LibraryParser.prototype);
    }
    return LibraryParser;
}

function DOMParser(options) {
    const Parser = library();
    return new.target ? Reflect.construct(Parser, arguments, new.target) : Parser.apply(this, arguments);
}

// A method read off the prototype before the first construction (a feature test, a bound
// parseFromString) answers too: it loads the library and forwards to it.
DOMParser.prototype.parseFromString = function parseFromString(source, mimeType) {
    return library().prototype.parseFromString.call(this, source, mimeType);
};

globalThis.DOMParser = DOMParser;
