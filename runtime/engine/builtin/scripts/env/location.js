// window.location for the page URL the runtime launched. The object never changes: assigning
// href, or any part, asks the runtime to reload with the new URL, which makes a new world.

import { native } from './native.js';

// Splits a URL into the parts a location shows. The origin ends at the first "/", "?" or "#"
// after "://"; a URL without "://" has an empty protocol and origin.
export function splitUrl(href) {
    const hashAt = href.indexOf('#');
    const hash = hashAt >= 0 ? href.slice(hashAt) : '';
    const beforeHash = hashAt >= 0 ? href.slice(0, hashAt) : href;
    const queryAt = beforeHash.indexOf('?');
    const search = queryAt >= 0 ? beforeHash.slice(queryAt) : '';
    const path = queryAt >= 0 ? beforeHash.slice(0, queryAt) : beforeHash;
    const separatorAt = path.indexOf('://');
    let protocol = '';
    let origin = '';
    let host = '';
    if (separatorAt >= 0) {
        protocol = path.slice(0, separatorAt + 1);
        const slashAt = path.indexOf('/', separatorAt + 3);
        origin = slashAt >= 0 ? path.slice(0, slashAt) : path;
        host = origin.slice(separatorAt + 3);
    }
    const pathname = path.slice(origin.length) || '/';
    const colonAt = host.indexOf(':');
    const hostname = colonAt >= 0 ? host.slice(0, colonAt) : host;
    const port = colonAt >= 0 ? host.slice(colonAt + 1) : '';
    return { href, protocol, origin, host, hostname, port, pathname, search, hash };
}

function reloadWith(url) {
    native.reload(url);
    console.log('game reload', url);
}

export function makeLocation(url) {
    const parts = splitUrl(String(url));
    const location = {
        get href() { return parts.href; },
        set href(value) { reloadWith(value); },
        get protocol() { return parts.protocol; },
        set protocol(value) {
            const text = String(value);
            let scheme;
            if (text.startsWith('https'))
                scheme = 'https://';
            else if (text.startsWith('http'))
                scheme = 'http://';
            else
                return;
            location.href = scheme + parts.host + parts.pathname + parts.search;
        },
        get origin() { return parts.origin; },
        get host() { return parts.host; },
        set host(value) {
            location.href = parts.protocol + '//' + value + parts.pathname + parts.search;
        },
        get hostname() { return parts.hostname; },
        set hostname(value) {
            const port = parts.port !== '' ? ':' + parts.port : '';
            location.href = parts.protocol + '//' + value + port + parts.pathname + parts.search;
        },
        get port() { return parts.port; },
        set port(value) {
            const text = String(value);
            const port = text !== '' ? ':' + text : '';
            location.href = parts.protocol + '//' + parts.hostname + port + parts.pathname + parts.search;
        },
        get pathname() { return parts.pathname; },
        set pathname(value) {
            const text = String(value);
            location.href = parts.origin + (text.startsWith('/') ? text : '/' + text) + parts.search;
        },
        get search() { return parts.search; },
        set search(value) {
            const text = String(value);
            location.href = parts.origin + parts.pathname + (text.startsWith('?') ? text : '?' + text);
        },
        get hash() { return parts.hash; },
        reload() { native.reload(''); },
    };
    return location;
}
