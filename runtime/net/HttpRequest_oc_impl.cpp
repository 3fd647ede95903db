#include "runtime/net/HttpRequest_oc_impl.h"

#include <strings.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/AsciiText.h"
#include "platform/foundation/JsonDocument.h"
#include "runtime/core/Logger.h"
#include "runtime/net/HttpResponseHeader.h"
#include "runtime/net/HttpTask.h"
#include "runtime/context/seams/RequestInfo.h"
#include "runtime/net/UrlCacheKey.h"

namespace velmo {

using platform::HTTPURLResponse;
using platform::URLError;
using platform::URLRequest;
using platform::URLSessionDataTask;

namespace {

// A request time-out of 0 means a day, as for the platform.
constexpr double kDayInSeconds = 86400;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

constexpr platform::AsciiSet kUrlCharacters("!$&'()*+,-./:;=?@_~[]");

const char* methodNameFor(const RequestInfo& info) {
    switch (info.method) {
    case kMethodHead: return "HEAD";
    case kMethodPost:
    case kMethodUpload: return "POST";
    case kMethodPut: return "PUT";
    case kMethodOther: return info.methodName.empty() ? "GET" : info.methodName.c_str();
    default: return "GET";
    }
}

// "bytes START-END/TOTAL": START, or -1 without one.
int64_t rangeStartOf(const std::string& contentRange) {
    const char* p = contentRange.c_str();
    while (*p == ' ')
        ++p;
    if (strncasecmp(p, "bytes", 5) != 0)
        return -1;
    p += 5;
    while (*p == ' ')
        ++p;
    char* end = nullptr;
    long long start = strtoll(p, &end, 10);
    return (end != p && *end == '-') ? start : -1;
}

// Text from outside for a log line: control bytes shown as "?", at most 80 bytes.
std::string printable(std::string_view text) {
    std::string out = toValidUtf8(text.substr(0, 80));
    for (char& c : out)
        if (uint8_t(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

// Each member of the form-data JSON object as a text part: a string as it is, any other value as
// its JSON text. A body that is no JSON object adds none.
void addFormFields(const ByteBuffer& body, std::vector<platform::URLFormPart>& parts) {
    if (body.isNull())
        return;
    rapidjson::Document form;
    if (!platform::parseJsonDocument(std::string_view(body.c_str(), size_t(body.size())), form) ||
        !form.IsObject()) {
        VELMO_LOGW("HTTP: upload form data is no JSON object; no fields sent");
        return;
    }
    for (const auto& member : form.GetObject()) {
        platform::URLFormPart field;
        field.name.assign(member.name.GetString(), member.name.GetStringLength());
        if (member.value.IsString()) {
            field.data.assign(member.value.GetString(), member.value.GetStringLength());
        } else {
            rapidjson::StringBuffer text;
            rapidjson::Writer<rapidjson::StringBuffer> writer(text);
            member.value.Accept(writer);
            field.data.assign(text.GetString(), text.GetSize());
        }
        parts.push_back(std::move(field));
    }
}

// The transfers running now, of every session. Never destroyed: a queue thread may still end a
// transfer while the process exits.
struct RunningTransfers {
    std::mutex mutex;
    std::condition_variable none;
    int64_t count = 0;  // may dip below 0 for a moment when a join and a leave race
};

RunningTransfers& runningTransfers() {
    static RunningTransfers* running = new RunningTransfers;
    return *running;
}

}  // namespace

bool HttpRequest_oc_impl::waitUntilIdle(std::chrono::milliseconds limit) {
    RunningTransfers& running = runningTransfers();
    std::unique_lock<std::mutex> lock(running.mutex);
    return running.none.wait_for(lock, limit, [&] { return running.count == 0; });
}

int64_t HttpRequest_oc_impl::running() {
    RunningTransfers& all = runningTransfers();
    std::lock_guard<std::mutex> lock(all.mutex);
    return std::max<int64_t>(all.count, 0);
}

void HttpRequest_oc_impl::countAsRunning(bool running) {
    if (counted.exchange(running) == running)
        return;
    RunningTransfers& all = runningTransfers();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.count += running ? 1 : -1;
    if (all.count == 0)
        all.none.notify_all();
}

std::string HttpRequest_oc_impl::encodeUrl(const std::string& url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size() + 16);
    size_t plain = 0;  // start of the bytes sent as they are, not yet appended
    size_t i = 0;
    for (; i < url.size() && url[i] != '#'; ++i) {  // the fragment stays with the client
        char c = url[i];
        if (kUrlCharacters.contains(c) || (c == '%' && i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2])))
            continue;
        out.append(url, plain, i - plain);
        plain = i + 1;
        out += '%';
        out += kHex[uint8_t(c) >> 4];
        out += kHex[uint8_t(c) & 15];
    }
    out.append(url, plain, i - plain);
    return out;
}

URLRequest HttpRequest_oc_impl::buildRequest(const RequestInfo& info) {
    URLRequest r;
    r.url = encodeUrl(info.url);
    r.httpMethod = methodNameFor(info);
    if (r.httpMethod != "GET" && r.httpMethod != "HEAD" && !info.body.isNull())
        r.httpBody.assign(info.body.c_str(), info.body.size());
    if (info.method == kMethodUpload) {
        platform::URLFormPart part;
        part.name = info.formFieldName;
        part.filePath = info.filePath;
        size_t slash = info.filePath.rfind('/');
        part.fileName = slash == std::string::npos ? info.filePath : info.filePath.substr(slash + 1);
        r.formParts.push_back(std::move(part));
        addFormFields(info.body, r.formParts);
    }
    for (const std::string& line : info.headerLines) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const char* begin = line.data();
        const char* nameEnd = trimTrailingSpace(begin, begin + colon);
        const char* nameStart = trimLeadingSpace(begin, nameEnd);
        const char* valueEnd = trimTrailingSpace(begin + colon + 1, begin + line.size());
        const char* valueStart = trimLeadingSpace(begin + colon + 1, valueEnd);
        std::string_view name(nameStart, size_t(nameEnd - nameStart));
        std::string_view value(valueStart, size_t(valueEnd - valueStart));
        if (!r.setValue(value, name))
            VELMO_LOGW("HTTP: header line refused (not a token, or CR, LF or NUL inside): %s",
                       printable(line).c_str());
    }
    return r;
}

HttpRequest_oc_impl::~HttpRequest_oc_impl() { clean(); }

void HttpRequest_oc_impl::download(HttpTask* httpTask, const std::shared_ptr<platform::URLSessionQueue>& queue) {
    task = httpTask;
    code = 0;
    const RequestInfo& info = *httpTask->info;
    URLRequest request = buildRequest(info);
    double seconds = double(info.timeout) * 0.001;
    platform::URLSessionConfiguration configuration;
    configuration.timeoutIntervalForRequest = seconds > 0 ? seconds : kDayInSeconds;
    const auto now = std::chrono::steady_clock::now();
    if (httpTask->deadline == std::chrono::steady_clock::time_point{})
        httpTask->deadline = now + std::chrono::milliseconds(info.deadline > 0 ? info.deadline : kDefaultRequestDeadlineMs);
    // At least a millisecond: a restart past the deadline still ends, at once, as timed out.
    configuration.timeoutIntervalForResource =
        std::max(0.001, std::chrono::duration<double>(httpTask->deadline - now).count());
    session = platform::URLSession::make(configuration, this, queue);
    if (!session) {
        VELMO_LOGE("HTTP: no URL session for %s", info.url.c_str());
        return;
    }
    // Counted before the queue can end it: its outcome is posted before it leaves the count.
    countAsRunning(true);
    if (!URLRequest::isSendableMethod(request.httpMethod)) {
        VELMO_LOGW("HTTP: method \"%s\" is not sent: %s", printable(request.httpMethod).c_str(),
                   printable(info.url).c_str());
        onQueue([this] { finish(kResultError); });
        return;
    }
    currentTask = session->dataTaskWithRequest(std::move(request));
    firstTask = currentTask;
    currentTask->resume();
}

void HttpRequest_oc_impl::onQueue(std::function<void()> fn) {
    if (session)
        session->addOperation(std::move(fn));
}

void HttpRequest_oc_impl::pause() {
    onQueue([this] {
        if (!task || !currentTask)
            return;
        paused = true;
        std::shared_ptr<URLSessionDataTask> stopped = std::move(currentTask);
        stopped->cancel();  // on the queue: no byte of it arrives after this
        countAsRunning(false);  // a paused transfer answers nothing until it is resumed
    });
}

void HttpRequest_oc_impl::resume() {
    if (!session || cleaned)
        return;  // nothing of it runs any more
    // Counted from the call, not from when the queue gets to it: a frame that follows the call
    // waits for the transfer.
    countAsRunning(true);
    onQueue([this] {
        if (!task || !paused) {
            if (!task || !currentTask)
                countAsRunning(false);  // it ended while paused (an abort), or nothing runs
            return;
        }
        paused = false;
        startDataTask(true);
    });
}

void HttpRequest_oc_impl::cancel() {
    onQueue([this] {
        if (!task || !currentTask)
            return;
        std::shared_ptr<URLSessionDataTask> stopped = std::move(currentTask);
        stopped->cancel();
    });
}

void HttpRequest_oc_impl::abort() {
    onQueue([this] {
        if (!task)
            return;
        isAbort = true;
        if (paused || !currentTask) {
            finish(kResultAborted);  // nothing is running that could report it
            return;
        }
        std::shared_ptr<URLSessionDataTask> stopped = std::move(currentTask);
        stopped->cancel();  // its cancellation ends the task with 4
    });
}

int64_t HttpRequest_oc_impl::getTotalLength() const { return currentTask ? contentLength : 0; }

void HttpRequest_oc_impl::clean() {
    cleaned = true;
    if (session)
        session->invalidateAndCancel();
    countAsRunning(false);  // nothing of it runs any more
}

// A new data task for the request: continuing the body when it can resume safely, else whole.
void HttpRequest_oc_impl::startDataTask(bool continueBody) {
    URLRequest next = firstTask->currentRequest();
    rangeStart = 0;
    if (continueBody && loadedLength > 0 && !resumeValidator.empty() && !compressed) {
        next.setValue("bytes=" + std::to_string(loadedLength) + "-", "Range");
        next.setValue(resumeValidator, "If-Range");
        rangeStart = loadedLength;
    } else {
        loadedLength = 0;  // the next response starts the body over (HttpTask::onResponse)
    }
    currentTask = session->dataTaskWithRequest(std::move(next));
    currentTask->resume();
}

void HttpRequest_oc_impl::didReceiveResponse(URLSessionDataTask& dataTask, HTTPURLResponse& response) {
    if (!task || !isCurrent(dataTask))
        return;
    if (rangeStart > 0) {
        bool continues = response.statusCode == 206;
        if (continues) {
            std::string range;
            for (const auto& [name, value] : response.allHeaderFields)
                if (equalsIgnoringCase(name, "Content-Range"))
                    range = value;
            continues = rangeStartOf(range) == rangeStart;
        }
        if (!continues && (response.statusCode == 206 || response.statusCode == 416)) {
            // Bytes from elsewhere than where ours end, or none: never splice; fetch it whole.
            std::shared_ptr<URLSessionDataTask> dropped = std::move(currentTask);
            dropped->cancel();
            startDataTask(false);
            return;
        }
        rangeStart = 0;
    }
    code = response.statusCode;
    contentLength = response.expectedContentLength;
    if (code != 206)
        loadedLength = 0;
    task->onResponse(int(code));
    if (loadedLength != 0)
        return;  // a continuation keeps the first response's headers
    compressed = false;
    std::string_view etag, modified;
    for (const auto& [name, value] : response.allHeaderFields) {
        if (equalsIgnoringCase(name, "ETag"))
            etag = value;
        else if (equalsIgnoringCase(name, "Last-Modified"))
            modified = value;
        else if (equalsIgnoringCase(name, "Content-Encoding"))
            compressed = !value.empty() && !equalsIgnoringCase(value, "identity");
    }
    // A weak ETag cannot promise identical bytes; Last-Modified is then the better check.
    bool strong = !etag.empty() && etag.substr(0, 2) != "W/";
    resumeValidator = strong ? etag : modified;
    // Split at the first ":" by the loader already, and not read by it again: taken over whole
    // rather than copied.
    task->headers.addFields(std::move(response.allHeaderFields));
}

void HttpRequest_oc_impl::didReceiveData(URLSessionDataTask& dataTask, const char* bytes, size_t size) {
    if (!task || !isCurrent(dataTask))
        return;
    loadedLength += int64_t(size);
    size_t taken = task->onData(bytes, size, 1);
    if (taken < size) {
        refused = true;
        std::shared_ptr<URLSessionDataTask> stopped = std::move(currentTask);
        stopped->cancel();
    }
}

void HttpRequest_oc_impl::didCompleteWithError(URLSessionDataTask& dataTask, const URLError* error) {
    if (!task)
        return;
    if (error && error->code == platform::URLErrorCancelled) {
        // A pause or a replaced data task ends quietly; an abort or a refused body ends the task.
        if (isAbort)
            finish(kResultAborted);
        else if (refused)
            finish(kResultError);
        return;
    }
    if (!isCurrent(dataTask))
        return;
    if (!error) {
        finish(kResultCompleted);
        return;
    }
    VELMO_LOGI("HTTP transfer of %s failed: %s", dataTask.currentRequest().url.c_str(), error->description.c_str());
    task->failure = error->description;
    finish(error->code == platform::URLErrorTimedOut ? kResultTimeout : kResultError);
}

void HttpRequest_oc_impl::finish(int result) {
    HttpTask* finished = task;
    task = nullptr;
    paused = false;
    finished->onFinished(result);  // reads getTotalLength: the data task is dropped after it
    currentTask.reset();
    countAsRunning(false);  // after the outcome was posted to the main thread
}

}  // namespace velmo
