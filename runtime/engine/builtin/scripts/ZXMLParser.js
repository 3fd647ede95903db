// velmo://native/ZXMLParser.js: the xmldom library's SAX reader, DOM and DOMParser, bundled into
// one closure whose only effect is the global DOMParser. It runs before the browser environment,
// so it installs on the script global itself rather than on `window`.

import { DOMParser } from '@xmldom/xmldom';

globalThis.DOMParser = DOMParser;
