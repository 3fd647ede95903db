// A JSON object text as an object: anything else (not JSON, or JSON of no object) gives {}.
// Response headers and the like, which the runtime hands over as such texts.
export function parseJsonObject(text) {
    try {
        const value = JSON.parse(text);
        return value !== null && typeof value === 'object' ? value : {};
    } catch (error) {
        return {};
    }
}
