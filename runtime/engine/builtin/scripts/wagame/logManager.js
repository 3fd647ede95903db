// wx.getLogManager: lines to the console of the same level, stamped with the local time.

function stamp(date) {
    return date.getFullYear() + '-' + (date.getMonth() + 1) + '-' + date.getDate() + ' ' +
        date.getHours() + ':' + date.getMinutes() + ':' + date.getSeconds();
}

function text(value) {
    if (typeof value === 'number' || typeof value === 'string')
        return value;
    try {
        return JSON.stringify(value);
    } catch (error) {
        return String(value);
    }
}

function writer(level) {
    return function () {
        const parts = [stamp(new Date()), '[' + level + ']'];
        for (let i = 0; i < arguments.length; i++)
            parts.push(text(arguments[i]));
        console[level](parts.join(' '));
    };
}

const logManager = {
    info: writer('info'),
    debug: writer('debug'),
    log: writer('log'),
    warn: writer('warn'),
};

export function getLogManager() {
    return logManager;
}
