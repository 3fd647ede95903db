// The URL session queue on libcurl: one worker thread drives a multi handle. Operations from
// any thread wait in a locked list and wake the worker's poll when it sleeps there; the worker
// runs them between rounds of curl_multi_perform, so operations, loader callbacks and delegate
// calls never overlap.
// libcurl itself is loaded by the worker as it starts (CurlLibrary.h), not by the dynamic loader
// before main: the start of the program does not wait for it, and a game's first request finds it
// loaded. Should it be missing, the worker waits on a condition instead of curl's poll and every
// transfer fails.
//
// Inside curl's own callbacks a transfer cannot be removed from the multi handle, so a stop
// asked for there only marks it: its callbacks then refuse further bytes (which ends it with a
// write error nobody hears) and the worker removes it once curl has returned.
//
// The request time-out is idle time, as the platform had it: no byte either way for that long.
// curl's low-speed check (one byte per second over the time-out) stays as a backstop, but curl
// averages the speed over its last few seconds, so after a burst it fires seconds late; the
// worker therefore keeps each transfer's time of last progress and ends the transfer itself. It
// ends it too at the task's resource deadline (its start plus the configuration's resource
// time-out), which a server that keeps a transfer barely moving meets.
//
// The worker's state lives in a Loader shared with the thread: when the last owner lets the
// queue go on the worker itself (an operation held the last reference), the thread is detached
// and ends on its own.

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <condition_variable>
#include <unordered_set>

#include "platform/foundation/AsciiText.h"
#include "platform/foundation/CurlLibrary.h"
#include "platform/foundation/URLSession.h"

namespace velmo::platform {

namespace {

// curl reads at most this much per write callback; 16 KiB by default. 128 KiB keeps large
// bodies at the speed of the curl tool (which uses 100 KiB) with fewer file writes.
constexpr long kReceiveBufferBytes = 128 * 1024;
// The longest the worker sleeps in one poll; curl's own timers usually ask for less.
constexpr int kMaxPollMillis = 1000;
// Finished transfers' handles kept for the next ones. A new handle costs an allocation of its
// receive buffer, which at this size is its own mapping: mapped and unmapped per request,
// unmapping makes every core running the process flush its address cache.
constexpr size_t kIdleHandles = 8;
// Room for a usual response head's fields, taken at once rather than grown field by field; at
// twelve the room is still small enough for the allocator's per-thread cache.
constexpr size_t kHeadFields = 12;

// One cookie store for the process, as the platform's shared cookie storage. Several queues
// (threads) may use it at once, so it is locked per kind of shared data.
std::mutex shareLocks[CURL_LOCK_DATA_LAST];

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { shareLocks[data].lock(); }
void unlockShare(CURL*, curl_lock_data data, void*) { shareLocks[data].unlock(); }

CURLSH* processCookieShare() {
    static CURLSH* share = [] {
        CURLSH* s = libcurl()->curl_share_init();
        if (s) {
            libcurl()->curl_share_setopt(s, CURLSHOPT_LOCKFUNC, lockShare);
            libcurl()->curl_share_setopt(s, CURLSHOPT_UNLOCKFUNC, unlockShare);
            libcurl()->curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
        return s;
    }();
    return share;
}

int64_t contentLengthOf(const HTTPHeaderFields& fields) {
    for (const auto& [name, value] : fields) {
        if (!equalsIgnoringAsciiCase(name, "Content-Length"))
            continue;
        char* end = nullptr;
        long long n = strtoll(value.c_str(), &end, 10);
        return (end != value.c_str() && *end == 0 && n >= 0) ? n : -1;
    }
    return -1;
}

URLError errorFor(CURLcode code, const char* detail) {
    long mapped = URLErrorUnknown;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: mapped = URLErrorTimedOut; break;
    case CURLE_UNSUPPORTED_PROTOCOL: mapped = URLErrorUnsupportedURL; break;
    case CURLE_URL_MALFORMAT: mapped = URLErrorBadURL; break;
    case CURLE_COULDNT_RESOLVE_HOST: mapped = URLErrorCannotFindHost; break;
    case CURLE_COULDNT_CONNECT: mapped = URLErrorCannotConnectToHost; break;
    case CURLE_PEER_FAILED_VERIFICATION: mapped = URLErrorServerCertificateUntrusted; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: mapped = URLErrorSecureConnectionFailed; break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: mapped = URLErrorNetworkConnectionLost; break;
    case CURLE_BAD_CONTENT_ENCODING: mapped = URLErrorCannotDecodeContentData; break;
    case CURLE_WEIRD_SERVER_REPLY: mapped = URLErrorBadServerResponse; break;
    default: break;
    }
    std::string text = libcurl()->curl_easy_strerror(code);
    if (detail && *detail) {
        text += ": ";
        text += detail;
    }
    return URLError{mapped, text};
}

using SteadyClock = std::chrono::steady_clock;

struct Transfer {
    std::shared_ptr<URLSessionDataTask> task;
    SteadyClock::duration idleLimit{};
    SteadyClock::time_point lastProgress;
    SteadyClock::time_point deadline;
    curl_off_t progressSeen = 0;  // bytes sent and received so far
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    std::string body;
    HTTPURLResponse head;
    bool informational = false;
    bool headDelivered = false;
    bool stopping = false;  // no more deliveries; removed once curl has returned
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy)
            libcurl()->curl_easy_cleanup(easy);
        libcurl()->curl_slist_free_all(headerList);
        libcurl()->curl_mime_free(mime);
    }
};

// ---- the worker ----------------------------------------------------------------------------------

class Loader {
public:
    Loader() : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Loader() {
        // Transfers and kept handles exist only once libcurl is loaded.
        for (Transfer* t : transfers) {
            libcurl()->curl_multi_remove_handle(multi, t->easy);
            t->task->loaderData = nullptr;
            delete t;
        }
        for (CURL* easy : idleHandles)
            libcurl()->curl_easy_cleanup(easy);
        if (multi)
            libcurl()->curl_multi_cleanup(multi);
        if (wakeFd >= 0)
            close(wakeFd);
    }

    bool ok() const { return wakeFd >= 0; }

    // False once the worker has stopped: the operation is dropped.
    bool post(std::function<void()> fn) {
        bool polling = false;
        bool sleeping = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopped)
                return false;
            operations.push_back(std::move(fn));
            polling = multi != nullptr;
            // A worker that has not said it sleeps finds the operation before it does.
            sleeping = asleep;
            asleep = false;
        }
        wake(polling, sleeping);
        return true;
    }
    void requestStop() {
        bool polling = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
            polling = multi != nullptr;
        }
        wake(polling, true);
    }
    bool isCurrent() const { return std::this_thread::get_id() == worker.load(); }

    void run();
    void start(const std::shared_ptr<URLSessionDataTask>& task);
    void stop(URLSessionDataTask& task);

private:
    static size_t onHeader(char* buffer, size_t size, size_t count, void* self);
    static size_t onBody(char* buffer, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
    // Ends transfers idle for longer than their time-out or past their deadline; the time until
    // the next one would end.
    SteadyClock::duration endTimedOutTransfers();
    bool configure(Transfer& t, const URLRequest& request);
    // A handle with no options set: a kept one (reset) or a new one; null when none can be made.
    CURL* takeHandle();
    void remove(Transfer* t);
    // The multi handle, made by the first transfer (loading libcurl, with its TLS and protocol
    // libraries: some 8 MiB resident and a turn at the loader's lock that a start spends on the
    // GL driver, for games that never make a request); false when libcurl cannot be loaded or
    // refuses.
    bool openMulti();
    // Wakes the worker from its wait: curl's poll once the multi handle exists (only when the
    // worker said it sleeps there), else the condition it waits on when libcurl is missing.
    void wake(bool polling, bool sleeping) {
        if (!polling)
            operationsAdded.notify_one();
        else if (sleeping)
            wakeWorker();
    }
    bool runOperations();
    void collectFinished();
    void removeStopped();
    void wakeWorker();
    // Waits for the sockets, curl's timers or a wake, at most wait ms.
    void waitForWork(long wait);

    CURLM* multi = nullptr;  // written by the worker under mutex, once
    // Wakes the worker's poll: one write and one read per wake-up (curl's own wake-up pair
    // reads until it would block, a call more).
    int wakeFd;
    std::atomic<std::thread::id> worker{};
    std::mutex mutex;
    std::condition_variable operationsAdded;
    std::deque<std::function<void()>> operations;  // guarded by mutex
    // The operations being run (worker only). Kept, as the list above: a deque allocates as it
    // is made, twice, and the worker takes a batch every round.
    std::deque<std::function<void()>> batch;
    bool stopped = false;                          // guarded by mutex
    // The worker found no operation and is about to wait: the next post must wake it (guarded
    // by mutex).
    bool asleep = false;
    // Worker only.
    std::unordered_set<Transfer*> transfers;
    std::vector<Transfer*> stoppedInCallback;
    std::vector<CURL*> idleHandles;
    bool insideCurl = false;
};

void Loader::run() {
    worker = std::this_thread::get_id();
    pthread_setname_np(pthread_self(), "VelmoURLSession");
    for (;;) {
        bool more = runOperations();
        removeStopped();
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (stopped)
                break;
            if (!multi) {
                // No transfer yet, or libcurl is missing: nothing to poll, wait for the next
                // operation.
                operationsAdded.wait(lock, [&] { return !operations.empty() || stopped; });
                continue;
            }
        }
        int running = 0;
        insideCurl = true;
        libcurl()->curl_multi_perform(multi, &running);
        insideCurl = false;
        collectFinished();
        removeStopped();
        SteadyClock::duration untilIdle = endTimedOutTransfers();
        if (more)
            continue;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!operations.empty() || stopped)
                continue;
            asleep = true;
        }
        long wait = -1;
        libcurl()->curl_multi_timeout(multi, &wait);
        long idleWait = long(std::chrono::duration_cast<std::chrono::milliseconds>(untilIdle).count()) + 1;
        if (wait < 0 || wait > idleWait)
            wait = idleWait;
        if (wait > kMaxPollMillis)
            wait = kMaxPollMillis;
        // A post made after the check above wakes this poll at once.
        waitForWork(wait);
    }
    // Only sessions post, and a session keeps the queue alive, so what is left here belongs to
    // nobody; it is dropped here, on the worker.
    std::deque<std::function<void()>> rest;
    {
        std::lock_guard<std::mutex> lock(mutex);
        rest.swap(operations);
    }
}

void Loader::wakeWorker() {
    uint64_t one = 1;
    // Fails only when the counter is full, and then the worker is woken already.
    ssize_t written = write(wakeFd, &one, sizeof one);
    (void)written;
}

void Loader::waitForWork(long wait) {
    curl_waitfd wake{wakeFd, CURL_WAIT_POLLIN, 0};
    libcurl()->curl_multi_poll(multi, &wake, 1, int(wait), nullptr);
    if (wake.revents) {
        uint64_t count = 0;
        ssize_t taken = read(wakeFd, &count, sizeof count);
        (void)taken;
    }
    std::lock_guard<std::mutex> lock(mutex);
    asleep = false;
}

bool Loader::runOperations() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        batch.swap(operations);
    }
    for (auto& fn : batch)
        fn();
    batch.clear();  // what the operations held goes now, as they end
    std::lock_guard<std::mutex> lock(mutex);
    return !operations.empty();
}

void Loader::start(const std::shared_ptr<URLSessionDataTask>& task) {
    if (!openMulti()) {
        URLError error{URLErrorUnknown, "libcurl cannot be loaded"};
        task->deliverCompletion(&error);
        return;
    }
    auto* t = new Transfer();
    t->task = task;
    t->easy = takeHandle();
    if (!t->easy || !configure(*t, task->currentRequest())) {
        URLError error{URLErrorBadURL, t->errorText[0] ? t->errorText : "request not accepted"};
        delete t;
        task->deliverCompletion(&error);
        return;
    }
    CURLMcode added = libcurl()->curl_multi_add_handle(multi, t->easy);
    if (added != CURLM_OK) {
        URLError error{URLErrorUnknown, libcurl()->curl_multi_strerror(added)};
        delete t;
        task->deliverCompletion(&error);
        return;
    }
    task->loaderData = t;
    t->lastProgress = SteadyClock::now();
    t->deadline = t->lastProgress + std::chrono::duration_cast<SteadyClock::duration>(
                                         std::chrono::duration<double>(task->timeoutIntervalForResource()));
    transfers.insert(t);
}

void Loader::stop(URLSessionDataTask& task) {
    auto* t = static_cast<Transfer*>(task.loaderData);
    if (!t || !transfers.count(t))
        return;
    if (insideCurl) {
        t->stopping = true;
        stoppedInCallback.push_back(t);
        return;
    }
    remove(t);
}

bool Loader::openMulti() {
    if (multi)
        return true;
    const CurlLibrary* api = libcurl();
    CURLM* made = api ? api->curl_multi_init() : nullptr;
    if (!made)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    multi = made;
    return true;
}

CURL* Loader::takeHandle() {
    if (idleHandles.empty())
        return libcurl()->curl_easy_init();
    CURL* easy = idleHandles.back();
    idleHandles.pop_back();
    // libcurl 7.88's reset drops the cookie file list without freeing it; emptying the list
    // first frees it (the cookies themselves live in the shared store).
    libcurl()->curl_easy_setopt(easy, CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
    libcurl()->curl_easy_reset(easy);
    return easy;
}

void Loader::remove(Transfer* t) {
    libcurl()->curl_multi_remove_handle(multi, t->easy);
    if (idleHandles.size() < kIdleHandles) {
        idleHandles.push_back(t->easy);
        t->easy = nullptr;
    }
    transfers.erase(t);
    t->task->loaderData = nullptr;
    delete t;
}

void Loader::removeStopped() {
    std::vector<Transfer*> pending;
    pending.swap(stoppedInCallback);
    for (Transfer* t : pending)
        if (transfers.count(t))
            remove(t);
}

SteadyClock::duration Loader::endTimedOutTransfers() {
    SteadyClock::time_point now = SteadyClock::now();
    SteadyClock::duration next = std::chrono::milliseconds(kMaxPollMillis);
    std::vector<std::pair<Transfer*, const char*>> ended;
    for (Transfer* t : transfers) {
        if (t->stopping)
            continue;
        SteadyClock::duration idleLeft = t->lastProgress + t->idleLimit - now;
        SteadyClock::duration deadlineLeft = t->deadline - now;
        if (idleLeft <= SteadyClock::duration::zero())
            ended.emplace_back(t, "no progress within the time-out");
        else if (deadlineLeft <= SteadyClock::duration::zero())
            ended.emplace_back(t, "the transfer outlasted its resource time-out");
        else
            next = std::min({next, idleLeft, deadlineLeft});
    }
    for (const auto& [t, why] : ended) {
        std::shared_ptr<URLSessionDataTask> task = t->task;
        remove(t);
        URLError error{URLErrorTimedOut, why};
        task->deliverCompletion(&error);
    }
    return next;
}

void Loader::collectFinished() {
    int left = 0;
    while (CURLMsg* message = libcurl()->curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        char* privateData = nullptr;
        libcurl()->curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
        auto* t = reinterpret_cast<Transfer*>(privateData);
        CURLcode code = message->data.result;
        if (!t || !transfers.count(t))
            continue;
        std::shared_ptr<URLSessionDataTask> task = t->task;
        bool tell = !t->stopping;
        bool headDelivered = t->headDelivered;
        std::string detail = t->errorText;
        remove(t);  // the message is gone with the handle; `message` is not read again
        if (!tell)
            continue;
        if (code == CURLE_OK && headDelivered) {
            task->deliverCompletion(nullptr);
        } else {
            URLError error = code == CURLE_OK ? URLError{URLErrorBadServerResponse, "no response head"}
                                              : errorFor(code, detail.c_str());
            task->deliverCompletion(&error);
        }
    }
}

// ---- one transfer --------------------------------------------------------------------------------

bool Loader::configure(Transfer& t, const URLRequest& request) {
    CURL* e = t.easy;
    const CurlLibrary& curl = *libcurl();  // loaded: the handle was made with it
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl.curl_easy_setopt(e, option, value) == CURLE_OK;
    };
    set(CURLOPT_ERRORBUFFER, t.errorText);
    set(CURLOPT_PRIVATE, &t);
    set(CURLOPT_URL, request.url.c_str());
    // The session speaks HTTP only: no file, ftp or other scheme, also not through a redirect.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // The request time-out is an idle time-out: under one byte per second for that many
    // seconds, or no connection within it. A whole transfer may take as long as it keeps moving.
    double seconds = request.timeoutInterval > 0 ? request.timeoutInterval : 86400;
    t.idleLimit = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, long(std::max(1.0, std::ceil(seconds))));
    set(CURLOPT_CONNECTTIMEOUT_MS, long(std::min(seconds * 1000.0, 86400000.0)));
    set(CURLOPT_XFERINFOFUNCTION, &Loader::onProgress);
    set(CURLOPT_XFERINFODATA, &t);
    set(CURLOPT_NOPROGRESS, 0L);
    if (CURLSH* share = processCookieShare()) {
        set(CURLOPT_SHARE, share);
        set(CURLOPT_COOKIEFILE, "");  // the cookie engine on, reading no file
    }
    set(CURLOPT_HEADERFUNCTION, &Loader::onHeader);
    set(CURLOPT_HEADERDATA, &t);
    set(CURLOPT_WRITEFUNCTION, &Loader::onBody);
    set(CURLOPT_WRITEDATA, &t);

    const std::string& method = request.httpMethod;
    if (!URLRequest::isSendableMethod(method)) {
        snprintf(t.errorText, sizeof t.errorText, "method not sent: %s", method.c_str());
        return false;
    }
    bool sendsBody = true;
    if (method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
        sendsBody = false;
    } else if (!request.formParts.empty()) {
        t.mime = curl.curl_mime_init(e);
        for (const URLFormPart& p : request.formParts) {
            curl_mimepart* part = curl.curl_mime_addpart(t.mime);
            ok = ok && part && curl.curl_mime_name(part, p.name.c_str()) == CURLE_OK;
            if (!p.filePath.empty()) {
                ok = ok && curl.curl_mime_filedata(part, p.filePath.c_str()) == CURLE_OK;
                if (!p.fileName.empty())
                    ok = ok && curl.curl_mime_filename(part, p.fileName.c_str()) == CURLE_OK;
            } else {
                ok = ok && curl.curl_mime_data(part, p.data.data(), p.data.size()) == CURLE_OK;
            }
            if (!p.contentType.empty())
                ok = ok && curl.curl_mime_type(part, p.contentType.c_str()) == CURLE_OK;
        }
        set(CURLOPT_MIMEPOST, t.mime);
        if (method != "POST")
            set(CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
        sendsBody = false;
    } else {
        if (!request.httpBody.empty() || method == "POST" || method == "PUT") {
            t.body = request.httpBody;
            set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.body.size()));
            set(CURLOPT_POSTFIELDS, t.body.data());
        }
        set(CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    bool expectSet = false;
    std::string line;
    for (const auto& [name, value] : request.headerFields) {
        // setValue refused these already; a request filled by hand gets the same rule here.
        if (!URLRequest::isToken(name) || !URLRequest::isSafeFieldValue(value))
            continue;
        expectSet = expectSet || equalsIgnoringAsciiCase(name, "Expect");
        // "Name;" is curl's way to send a field with an empty value.
        line.assign(name);
        line += value.empty() ? ";" : ": ";
        line += value;
        t.headerList = curl.curl_slist_append(t.headerList, line.c_str());
    }
    // No "Expect: 100-continue" wait before large bodies, as the platform. Without a body curl
    // never asks to expect one: the empty field would only lengthen the list curl searches for
    // each header it writes.
    if (!expectSet && sendsBody)
        t.headerList = curl.curl_slist_append(t.headerList, "Expect:");
    if (t.headerList)
        set(CURLOPT_HTTPHEADER, t.headerList);
    return ok;
}

int Loader::onProgress(void* self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
    auto& t = *static_cast<Transfer*>(self);
    if (dlNow + ulNow != t.progressSeen) {
        t.progressSeen = dlNow + ulNow;
        t.lastProgress = SteadyClock::now();
    }
    return 0;
}

size_t Loader::onHeader(char* buffer, size_t size, size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    size_t length = size * count;
    if (t.stopping)
        return 0;
    t.lastProgress = SteadyClock::now();
    std::string_view line(buffer, length);
    if (line.substr(0, 5) == "HTTP/") {
        // A status line starts a new head (after 1xx heads, or a proxy's).
        t.head = HTTPURLResponse();
        t.head.allHeaderFields.reserve(kHeadFields);
        size_t space = line.find(' ');
        t.head.statusCode = space == std::string_view::npos ? 0 : strtol(buffer + space + 1, nullptr, 10);
        t.informational = t.head.statusCode >= 100 && t.head.statusCode < 200;
        t.headDelivered = false;
        return length;
    }
    std::string_view text = trimmedAsciiSpace(line);
    if (text.empty()) {
        if (t.informational || t.headDelivered || t.head.statusCode == 0)
            return length;
        t.head.expectedContentLength = contentLengthOf(t.head.allHeaderFields);
        t.headDelivered = true;
        if (!t.task->deliverResponse(t.head)) {
            t.stopping = true;
            return 0;
        }
        return length;
    }
    if (t.informational || t.headDelivered)
        return length;  // 1xx fields and trailers are not part of the head
    if ((line[0] == ' ' || line[0] == '\t') && !t.head.allHeaderFields.empty()) {
        t.head.allHeaderFields.back().second += ' ';  // an obsolete folded line continues
        t.head.allHeaderFields.back().second += text;
        return length;
    }
    size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return length;
    t.head.addHeaderField(trimmedAsciiSpace(text.substr(0, colon)), trimmedAsciiSpace(text.substr(colon + 1)));
    return length;
}

size_t Loader::onBody(char* buffer, size_t size, size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    size_t length = size * count;
    if (t.stopping || !t.headDelivered)
        return 0;
    if (!t.task->deliverData(buffer, length)) {
        t.stopping = true;
        return 0;
    }
    return length;
}

// ---- the queue -----------------------------------------------------------------------------------

class CurlURLSessionQueue final : public URLSessionQueue {
public:
    explicit CurlURLSessionQueue(std::shared_ptr<Loader> loader) : loader(std::move(loader)) {
        thread = std::thread([l = this->loader] { l->run(); });
    }
    ~CurlURLSessionQueue() override {
        loader->requestStop();
        if (std::this_thread::get_id() == thread.get_id())
            thread.detach();
        else
            thread.join();
    }

    void addOperation(std::function<void()> fn) override { loader->post(std::move(fn)); }
    bool isCurrent() const override { return loader->isCurrent(); }

protected:
    void startTransfer(const std::shared_ptr<URLSessionDataTask>& task) override { loader->start(task); }
    void stopTransfer(URLSessionDataTask& task) override { loader->stop(task); }

private:
    std::shared_ptr<Loader> loader;
    std::thread thread;
};

}  // namespace

std::shared_ptr<URLSessionQueue> URLSessionQueue::makeDefault() {
    auto loader = std::make_shared<Loader>();
    if (!loader->ok())
        return nullptr;
    return std::make_shared<CurlURLSessionQueue>(std::move(loader));
}

}  // namespace velmo::platform
