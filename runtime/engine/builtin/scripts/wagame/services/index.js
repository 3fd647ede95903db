// The network, storage, file, audio, image, device and sensor half of wx: installed on the table.
export function installServices(wx) {}
