// The adapter's services: network transfers, sockets, storage, files, audio, images, fonts,
// device functions and sensors, each added to the wx object.

import { request, downloadFile, uploadFile } from './request.js';
import { socketFunctions } from './socket.js';
import * as storage from './storage.js';
import { getFileSystemManager, DIRECT_FILE_FUNCTIONS } from './fs.js';
import { createInnerAudioContext } from './audio.js';
import { createImage } from './image.js';
import { loadFont, getTextLineHeight } from './fonts.js';
import { installDevice } from './device.js';
import { installSensors } from './sensors.js';

export function installServices(wx) {
    Object.assign(wx, { request, downloadFile, uploadFile }, socketFunctions, storage);
    wx.getFileSystemManager = getFileSystemManager;
    const manager = getFileSystemManager();
    for (const name of DIRECT_FILE_FUNCTIONS)
        wx[name] = manager[name];
    wx.createInnerAudioContext = createInnerAudioContext;
    wx.createImage = createImage;
    wx.loadFont = loadFont;
    wx.getTextLineHeight = getTextLineHeight;
    installDevice(wx);
    installSensors(wx);
}
