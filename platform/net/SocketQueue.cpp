#include "platform/net/SocketQueue.h"

#include <openssl/ssl.h>
#include <pthread.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <cstdlib>
#include <thread>

#include "platform/net/SocketQueueAsio.h"

namespace velmo::platform {

namespace {

namespace net = boost::asio;

// The loop and its thread. Never destroyed: a socket may still be closing when the process ends,
// and its handlers live inside the loop; the exit handler stops the loop and joins the thread
// instead, so no handler runs while the process tears its libraries down.
struct QueueLoop {
    net::io_context io{1};
    net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
    std::thread thread;
};

// Set on the queue's thread only.
thread_local bool tOnQueue = false;

QueueLoop* gLoop = nullptr;

void stopAtExit() {
    gLoop->io.stop();
    if (gLoop->thread.joinable())
        gLoop->thread.join();
}

QueueLoop& loop() {
    static QueueLoop* made = [] {
        // OpenSSL registers its own exit-time cleanup when it initialises; initialising it first
        // puts the stop below ahead of that cleanup (exit handlers run newest first).
        OPENSSL_init_ssl(0, nullptr);
        auto* l = new QueueLoop;
        gLoop = l;
        l->thread = std::thread([l] {
            // A thread name holds 15 characters: the label's first 15.
            char name[16] = {};
            for (size_t i = 0; i < sizeof(name) - 1 && SocketQueue::kLabel[i]; ++i)
                name[i] = SocketQueue::kLabel[i];
            pthread_setname_np(pthread_self(), name);
            tOnQueue = true;
            l->io.run();
        });
        std::atexit(stopAtExit);
        return l;
    }();
    return *made;
}

}  // namespace

SocketQueue& SocketQueue::shared() {
    static SocketQueue* queue = new SocketQueue;
    loop();
    return *queue;
}

void SocketQueue::post(std::function<void()> task) {
    if (task)
        net::post(loop().io, std::move(task));
}

bool SocketQueue::isCurrent() const {
    return tOnQueue;
}

boost::asio::io_context& SocketQueueAccess::ioContext(SocketQueue&) {
    return loop().io;
}

}  // namespace velmo::platform
