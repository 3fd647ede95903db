#include "platform/foundation/ReservedThreads.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace velmo::platform {

namespace {

// One reserved thread: it waits until it is given a routine (or told to end, a null one).
struct Reserved {
    pthread_t thread{};
    std::mutex mutex;
    std::condition_variable given;
    bool handed = false;
    void* (*routine)(void*) = nullptr;
    void* argument = nullptr;
};

std::mutex gListMutex;
std::vector<Reserved*> gWaiting;

void* waitForRoutine(void* self) {
    auto* reserved = static_cast<Reserved*>(self);
    void* (*routine)(void*) = nullptr;
    void* argument = nullptr;
    {
        std::unique_lock<std::mutex> lock(reserved->mutex);
        reserved->given.wait(lock, [&] { return reserved->handed; });
        routine = reserved->routine;
        argument = reserved->argument;
    }
    delete reserved;  // nobody reads it after the hand-over
    return routine ? routine(argument) : nullptr;
}

void handOver(Reserved* reserved, void* (*routine)(void*), void* argument) {
    std::lock_guard<std::mutex> lock(reserved->mutex);
    reserved->routine = routine;
    reserved->argument = argument;
    reserved->handed = true;
    reserved->given.notify_one();
}

}  // namespace

void reserveThreads(int count) {
    for (int i = 0; i < count; ++i) {
        auto* reserved = new Reserved;
        if (pthread_create(&reserved->thread, nullptr, &waitForRoutine, reserved) != 0) {
            delete reserved;
            return;
        }
        std::lock_guard<std::mutex> lock(gListMutex);
        gWaiting.push_back(reserved);
    }
}

void releaseReservedThreads() {
    std::vector<Reserved*> left;
    {
        std::lock_guard<std::mutex> lock(gListMutex);
        left.swap(gWaiting);
    }
    for (Reserved* reserved : left) {
        pthread_t thread = reserved->thread;
        handOver(reserved, nullptr, nullptr);
        pthread_join(thread, nullptr);
    }
}

int reservedThreadCount() {
    std::lock_guard<std::mutex> lock(gListMutex);
    return int(gWaiting.size());
}

int startThread(pthread_t* thread, void* (*routine)(void*), void* argument) {
    Reserved* reserved = nullptr;
    {
        std::lock_guard<std::mutex> lock(gListMutex);
        if (!gWaiting.empty()) {
            reserved = gWaiting.back();
            gWaiting.pop_back();
        }
    }
    if (!reserved)
        return pthread_create(thread, nullptr, routine, argument);
    *thread = reserved->thread;
    handOver(reserved, routine, argument);
    return 0;
}

}  // namespace velmo::platform
