// "onHtmlLoaded": the runtime calls it once the entry page is parsed and its scripts have run.

import { window } from './native.js';
import { dispatchNew } from './events.js';
import { document } from './document.js';

export function onHtmlLoaded() {
    console.log('onHtmlLoaded');
    document.readyState = 'interactive';
    dispatchNew(document, 'DOMContentLoaded', undefined, true);
    dispatchNew(window, 'DOMContentLoaded', undefined, true);
    document.readyState = 'complete';
    dispatchNew(window, 'load', undefined, false);
}
