// The transfers of the "fs" object: downloadFile, downloadSubpack, uploadFile and
// loadFileWithSrc, each a request of the network manager with a listener that turns its events
// into calls of the script's callback object. Main thread.

#include <cctype>
#include <optional>
#include <string>

#include "platform/security/Digest.h"
#include "runtime/context/Seams.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/PendingTaskCount.h"
#include "runtime/core/TrustedUrl.h"
#include "runtime/core/Url.h"
#include "runtime/fs/FileSystemService.h"
#include "runtime/script/CoreObject.h"
#include "runtime/script/ScriptCallbacks.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

namespace {

// Text that onError receives when a path or URL names nothing usable.
constexpr char kNoSuchFile[] = "no such file or directory";

// Calls the named method on the callback object with undefined as this. It is used for the
// handlers that have no id of their own: onHeader, onProgress and onAbort.
void callHandler(CoreObject* callback, const char* name, uint32_t argc, const ScriptValue* args) {
    callScriptMethod(callback, kScriptUndefined, name, argc, args);
}

void answerError(CoreObject* callback, const std::string& text) {
    invokeJsCallbackString(callback, kScriptNameOnError, text);
}

// Loaded and total reach scripts as the unsigned values of their low 32 bits.
void answerProgress(CoreObject* callback, int64_t loaded, int64_t total) {
    // The casts keep only the low 32 bits. A loaded count of 5,000,000,000 reaches the script as
    // 705,032,704, and a total of -1 reaches it as 4,294,967,295.
    ScriptValue args[2] = {ScriptValue::number(double(uint32_t(loaded))),
                           ScriptValue::number(double(uint32_t(total)))};
    callHandler(callback, "onProgress", 2, args);
}

// The common part of the three script-facing listeners: the callback object, script-retained
// while the listener lives, and the pending count.
class TransferListener : public IUrlRequestListener {
public:
    explicit TransferListener(CoreObject* callback) : callback(callback) {}

    // Network errors and timeouts both reach the script through onError, with the network
    // manager's text. Subclasses call onError themselves so that their own failures read the same
    // way.
    void onError(const std::string& result) override { answerError(callback.get(), result); }
    void onTimeout(const std::string& result) override { answerError(callback.get(), result); }

protected:
    ScriptRef<CoreObject> callback;
    PendingTask pending;
};

// Lands in a temporary file of the tmp root and, with a target under the user root, is moved
// there (through the root's descriptors) once the transfer is complete: the HTTP layer never
// writes through a link a script's folder may hold.
class FileDownloadTask final : public TransferListener {
public:
    // scriptPath is the path the script is given, landing is where the HTTP layer writes, and
    // target, when set, is the user-root place the file is renamed to.
    FileDownloadTask(CoreObject* callback, std::string scriptPath, bool loadMode, RootedPath landing,
                     std::optional<MappedPath> target)
        : TransferListener(callback), scriptPath(std::move(scriptPath)), loadMode(loadMode),
          landing(std::move(landing)), target(std::move(target)) {}

    void onHeader(const std::string& headersJson, int code) override {
        status = code;
        if (loadMode)
            return;
        ScriptValue args[2] = {ScriptValue::fromString(headersJson), ScriptValue::number(double(code))};
        callHandler(callback.get(), "onHeader", 2, args);
    }
    void onProgress(int64_t loaded, int64_t total) override {
        if (!loadMode)
            answerProgress(callback.get(), loaded, total);
    }
    void onComplete(const std::string& url, const std::string& path) override {
        // In loadMode only a 200 counts, and any other status removes the landing file and answers
        // the result JSON. Outside loadMode any status goes on to onSuccess, and the script has
        // already seen the code in onHeader.
        if (loadMode && status != 200) {
            rooted::removeFile(landing);
            onError(seams::network().downloadResultJson(url, path, status));
            return;
        }
        std::string saved = path;
        // If the rooted rename fails, the landing file is removed so nothing stays in the tmp
        // root, and the script gets the permission text for its own path.
        if (target) {
            if (!rooted::rename(landing, target->disk)) {
                rooted::removeFile(landing);
                answerError(callback.get(), "downloadFile:fail permission denied, open \"" + scriptPath + "\"");
                return;
            }
            // onSuccess gets the file's disk path and then the script path. The disk path is the
            // target's when the file was moved, and otherwise the path the HTTP layer reports.
            saved = target->diskPath;
        }
        ScriptValue args[2] = {ScriptValue::fromString(saved), ScriptValue::fromString(scriptPath)};
        callScriptMethodById(callback.get(), kScriptUndefined, kScriptNameOnSuccess, 2, args);
    }
    void onAbort() override {
        // In loadMode an abort is answered through onError with the text abort. Otherwise onAbort
        // is called with no arguments.
        if (loadMode)
            answerError(callback.get(), "abort");
        else
            callHandler(callback.get(), "onAbort", 0, nullptr);
    }

private:
    std::string scriptPath;
    int32_t status = 0;
    bool loadMode;
    RootedPath landing;
    std::optional<MappedPath> target;
};

// Downloads under a temporary name beside the subpackage's place and renames it there only on
// a 200: an error body never stands as the subpackage.
class SubpackDownloadTask final : public TransferListener {
public:
    SubpackDownloadTask(CoreObject* callback, RootedPath landing, MappedPath place)
        : TransferListener(callback), landing(std::move(landing)), place(std::move(place)) {}
    // Removes the .download file when the listener goes, so a transfer that ended without the
    // rename leaves nothing beside the subpackage.
    ~SubpackDownloadTask() override { rooted::removeFile(landing); }

    void onHeader(const std::string&, int code) override { status = code; }
    void onProgress(int64_t loaded, int64_t total) override { answerProgress(callback.get(), loaded, total); }
    void onComplete(const std::string& url, const std::string& path) override {
        // A non-200 body stays under the .download name until the destructor removes it, so it
        // never stands as the subpackage.
        if (status != 200) {
            onError(seams::network().downloadResultJson(url, path, status));
            return;
        }
        // If the rename fails, onError gets the result JSON naming the subpackage's place. On
        // success onSuccess gets that place's disk path.
        if (!rooted::rename(landing, place.disk)) {
            onError(seams::network().downloadResultJson(url, place.diskPath, status));
            return;
        }
        invokeJsCallbackString(callback.get(), kScriptNameOnSuccess, place.diskPath);
    }

private:
    int32_t status = 0;
    RootedPath landing;
    MappedPath place;
};

// onHeader passes only the headers, without the status. Success is answered from onData with the
// response body, so onComplete does nothing.
class FileUploadTask final : public TransferListener {
public:
    using TransferListener::TransferListener;

    void onHeader(const std::string& headersJson, int) override {
        ScriptValue arg = ScriptValue::fromString(headersJson);
        callHandler(callback.get(), "onHeader", 1, &arg);
    }
    void onProgress(int64_t loaded, int64_t total) override { answerProgress(callback.get(), loaded, total); }
    void onComplete(const std::string&, const std::string&) override {}
    void onData(const std::string&, ByteBuffer& body, bool binary) override {
        ScriptValue arg = takeBodyAsScriptValue(body, binary);
        callScriptMethodByIdTakingArgs(callback.get(), kScriptUndefined, kScriptNameOnSuccess, 1, &arg);
    }
    void onAbort() override { callHandler(callback.get(), "onAbort", 0, nullptr); }
};

// Each byte goes to tolower through an unsigned cast, so bytes above 127 are never passed as
// negative values.
std::string lowerCopy(std::string text) {
    for (char& c : text)
        c = char(std::tolower(uint8_t(c)));
    return text;
}

bool isHttpUrl(const std::string& url) {
    std::string lower = lowerCopy(url.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::string permissionText(const std::string& target) {
    return "downloadFile:fail permission denied, open \"" + target + "\"";
}

RequestId startRequest(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlRequestListener> listener) {
    return seams::network().requestAsync(std::move(info), std::move(listener));
}

}  // namespace

RequestId FileSystemService::downloadFile(const std::string& url, const std::string& target,
                                          const std::string& headersJson, CoreObject* callback, bool loadMode,
                                          uint32_t timeout) {
    if (!callback)
        return -1;
    Url parsed(url);
    const char* urlPath = parsed.isValid() ? parsed.path() : nullptr;
    // A URL that holds a NUL byte, does not parse, or has an empty path is refused before any file
    // is made.
    if (url.find('\0') != std::string::npos || !urlPath || !*urlPath) {
        answerError(callback, kNoSuchFile);
        return -1;
    }
    std::string path(urlPath);
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // The extension comes only from the last segment. /a/b.png gives .png, while /a.b/c, whose
    // last dot comes before its last slash, gives none.
    std::string extension = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? path.substr(dot) : "";

    std::optional<MappedPath> place;
    std::string scriptPath = target;
    // A target must map into the user root and have a root and at least one component. A package
    // path or any other place gets the permission text.
    if (!target.empty()) {
        MappedPath m = mapPath(target);
        if (m.kind != PathKind::User || m.disk.root.empty() || m.disk.components.empty()) {
            answerError(callback, permissionText(target));
            return -1;
        }
        place = std::move(m);
    }
    // Without roots there is no tmp root to land in: nothing is written anywhere.
    std::string landingPath, landingScriptPath;
    if (tmpRoot().empty() || !makeTempFilePath(extension, &landingPath, &landingScriptPath)) {
        answerError(callback, permissionText(target));
        return -1;
    }
    if (!place)
        scriptPath = landingScriptPath;
    // The landing is the tmp root plus one component, which is landingPath after the root's
    // length. It carries the root's handle for the later rename or removal.
    RootedPath landing{tmpRoot(), {landingPath.substr(tmpRoot().size())}, rootHandle(tmpRoot())};

    auto info = std::make_unique<RequestInfo>();
    info->url = url;
    info->method = kMethodDownload;
    info->filePath = landingPath;
    info->setScriptTimeout(timeout);
    seams::network().addHeaderLines(*info, headersJson);
    return startRequest(std::move(info), std::make_unique<FileDownloadTask>(callback, scriptPath, loadMode,
                                                                           std::move(landing), std::move(place)));
}

void FileSystemService::downloadSubpack(const std::string& url, CoreObject* callback) {
    if (!callback)
        return;
    // A URL that fails isTrustedEntryUrl is logged and refused before anything is written.
    if (!isTrustedEntryUrl(url)) {
        VELMO_LOGW("downloadSubpack: refused %s (only https, or http to this device)", url.c_str());
        answerError(callback, "downloadSubpack:fail insecure url");
        return;
    }
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the name is the whole URL. A
    // name FileUtils already finds is answered at once.
    std::string name = url.substr(url.rfind('/') + 1);
    if (!name.empty() && FileUtils::shared().exists(name)) {
        invokeJsCallbackString(callback, kScriptNameOnSuccess, name);
        return;
    }
    // One folder per URL (the MD5 of its text): two URLs ending in one name keep two files.
    MappedPath folder;
    folder.kind = PathKind::User;  // a place of ours, written only by the runtime
    folder.disk.root = subpacksRoot();
    folder.disk.handle = rootHandle(subpacksRoot());
    folder.path = folder.diskPath = subpacksRoot() + platform::Md5::hex(url);
    folder.disk.components = {platform::Md5::hex(url)};
    std::optional<MappedPath> place = childPath(folder, name);
    // The place must be the folder plus exactly one name. A name childPath rejects, another depth,
    // or an empty subpacks root answers no such file.
    if (subpacksRoot().empty() || !place || place->disk.components.size() != 2) {
        answerError(callback, kNoSuchFile);
        return;
    }
    if (rooted::isRegularFile(place->disk)) {
        invokeJsCallbackString(callback, kScriptNameOnSuccess, place->diskPath);
        return;
    }
    RootedPath landing = place->disk;
    landing.components.back() += ".download";
    // The folder is made before the request so that the HTTP layer's .download file has a place to
    // land.
    if (!rooted::isDirectory(folder.disk) && !rooted::makeDirectory(folder.disk, true)) {
        answerError(callback, kNoSuchFile);
        return;
    }
    auto info = std::make_unique<RequestInfo>();
    info->url = url;
    info->method = kMethodDownload;
    info->filePath = place->diskPath + ".download";
    startRequest(std::move(info), std::make_unique<SubpackDownloadTask>(callback, std::move(landing), std::move(*place)));
}

RequestId FileSystemService::uploadFile(const std::string& url, const std::string& filePath,
                                        const std::string& fieldName, const std::string& headersJson,
                                        const std::string& formJson, CoreObject* callback) {
    if (!callback)
        return -1;
    MappedPath m = mapPath(filePath);
    std::string source;
    // A package file is sent from the disk copy staticUnzipFile makes. A root path must be a
    // regular file, and an Invalid path leaves source empty.
    if (m.kind == PathKind::Package) {
        if (!staticUnzipFile(m.path, source))
            source.clear();
    } else if (m.kind != PathKind::Invalid && rooted::isRegularFile(m.disk)) {
        source = m.diskPath;
    }
    // Only files of the roots go out: a URL, a missing file or a link leading elsewhere is
    // refused before any request is made.
    if (source.empty()) {
        answerError(callback, "uploadFile:fail no such file or directory, open \"" + filePath + "\"");
        return -1;
    }
    auto info = std::make_unique<RequestInfo>();
    info->url = url;
    info->method = kMethodUpload;
    info->filePath = source;
    info->formFieldName = fieldName;
    info->body.copy(formJson.data(), formJson.size());
    seams::network().addHeaderLines(*info, headersJson);
    return startRequest(std::move(info), std::make_unique<FileUploadTask>(callback));
}

void FileSystemService::loadFileWithSrc(const std::string& source, CoreObject* callback, bool copyOut) {
    if (!callback)
        return;
    MappedPath m = mapPath(source);
    // An existing package file is answered with the script's own path. With copyOut it is answered
    // with the disk path it was copied out to.
    if (m.kind == PathKind::Package && fileExists(m)) {
        if (!copyOut) {
            invokeJsCallbackString(callback, kScriptNameOnSuccess, source);
            return;
        }
        std::string disk;
        if (staticUnzipFile(m.path, disk))
            invokeJsCallbackString(callback, kScriptNameOnSuccess, disk);
        else
            answerError(callback, "loadFileWithSrc:fail cannot copy \"" + source + "\" out of the package");
        return;
    }
    if (m.kind == PathKind::Invalid && !isHttpUrl(source)) {
        answerError(callback, kNoSuchFile);
        return;
    }
    if (!fileExists(m)) {
        // A missing file is fetched only for an http or https URL. downloadFile runs in loadMode
        // with no target, so the file lands in the tmp root and only a 200 succeeds.
        if (m.kind == PathKind::Invalid)
            downloadFile(source, std::string(), std::string(), callback, true);
        else
            answerError(callback, kNoSuchFile);
        return;
    }
    invokeJsCallbackString(callback, kScriptNameOnSuccess, m.diskPath);
}

}  // namespace velmo
