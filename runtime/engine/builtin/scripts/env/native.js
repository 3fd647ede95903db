// The two names through which the browser environment reaches the runtime: the native API object
// and the script global object it hands us, which is also the window.
export const native = velmo_native;
export const window = native.global;
