// Module and package paths, relative to the game's root: "." segments and empty segments go,
// ".." takes away the segment before it, and a ".." at the root is dropped so no path can lead
// out of the package.

export function normalizePath(path) {
    const out = [];
    const segments = path.split('/');
    for (let i = 0; i < segments.length; i++) {
        const segment = segments[i];
        if (segment === '' || segment === '.')
            continue;
        if (segment === '..')
            out.pop();
        else
            out.push(segment);
    }
    return out.join('/');
}

// The folder part of a path, up to and including its last "/" ("" for none).
export function folderOf(path) {
    return path.slice(0, path.lastIndexOf('/') + 1);
}
