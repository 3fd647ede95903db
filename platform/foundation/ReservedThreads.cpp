#include "platform/foundation/ReservedThreads.h"

#include <dlfcn.h>
#include <errno.h>
#include <sched.h>
#include <signal.h>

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
    sigset_t signalMask{};  // the caller's, which a thread it started would have had
};

std::mutex gListMutex;
std::vector<Reserved*> gWaiting;

// How deep this thread is in ThreadsFromReserve scopes. Trivially destroyed, so its
// first use registers nothing with the loader.
thread_local int tLibraryThreadsFromReserve = 0;

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The C library's pthread_create, behind this file's. dlsym takes the loader's lock, so it is
// looked up as the program loads (below), long before a driver's load holds that lock.
// A sanitizer linked into the program has a pthread_create of its own that registers each thread
// (the leak checker scans its stack, the race checker follows it); this file's stands before it,
// so the call goes on to the sanitizer's by its own name, which calls the C library's in turn.
// Without it the sanitizer never saw the program's threads and reported leaks that were not.
CreateFunction libraryCreate() {
    static const CreateFunction function = [] {
        void* symbol = nullptr;
        for (const char* name : {"__interceptor_pthread_create", "___interceptor_pthread_create"})
            if (!symbol)
                symbol = dlsym(RTLD_DEFAULT, name);
        if (!symbol)
            symbol = dlsym(RTLD_NEXT, "pthread_create");
        CreateFunction made = nullptr;
        static_assert(sizeof(made) == sizeof(symbol));
        __builtin_memcpy(&made, &symbol, sizeof(made));
        return made;
    }();
    return function;
}
[[maybe_unused]] const CreateFunction gLookedUpAtLoad = libraryCreate();

void* waitForRoutine(void* self) {
    auto* reserved = static_cast<Reserved*>(self);
    void* (*routine)(void*) = nullptr;
    void* argument = nullptr;
    sigset_t signalMask;
    {
        std::unique_lock<std::mutex> lock(reserved->mutex);
        reserved->given.wait(lock, [&] { return reserved->handed; });
        routine = reserved->routine;
        argument = reserved->argument;
        signalMask = reserved->signalMask;
    }
    delete reserved;  // nobody reads it after the hand-over
    if (!routine)
        return nullptr;
    pthread_sigmask(SIG_SETMASK, &signalMask, nullptr);
    return routine(argument);
}

void handOver(Reserved* reserved, void* (*routine)(void*), void* argument) {
    sigset_t signalMask;
    pthread_sigmask(SIG_SETMASK, nullptr, &signalMask);
    std::lock_guard<std::mutex> lock(reserved->mutex);
    reserved->routine = routine;
    reserved->argument = argument;
    reserved->signalMask = signalMask;
    reserved->handed = true;
    reserved->given.notify_one();
}

// Gives `routine` to a waiting reserved thread, named in `thread`; false when none is left.
bool startOnReserved(pthread_t* thread, void* (*routine)(void*), void* argument) {
    Reserved* reserved = nullptr;
    {
        std::lock_guard<std::mutex> lock(gListMutex);
        if (gWaiting.empty())
            return false;
        reserved = gWaiting.back();
        gWaiting.pop_back();
    }
    *thread = reserved->thread;
    handOver(reserved, routine, argument);
    return true;
}

// Whether a thread started with default attributes (a reserved one) is what `attributes` ask for.
bool reservedThreadServes(const pthread_attr_t* attributes) {
    if (!attributes)
        return true;
    pthread_attr_t plain;
    if (pthread_attr_init(&plain) != 0)
        return false;
    int detached = -1, inherited = -1;
    size_t stackSize = 0, plainStackSize = 1, guardSize = 0, plainGuardSize = 1;
    void *stack = nullptr, *plainStack = &plain;
    cpu_set_t cpus, plainCpus;
    sigset_t signalMask;
    bool serves = pthread_attr_getdetachstate(attributes, &detached) == 0 && detached == PTHREAD_CREATE_JOINABLE &&
                  pthread_attr_getinheritsched(attributes, &inherited) == 0 && inherited == PTHREAD_INHERIT_SCHED &&
                  pthread_attr_getstack(attributes, &stack, &stackSize) == 0 &&
                  pthread_attr_getstack(&plain, &plainStack, &plainStackSize) == 0 && stack == plainStack &&
                  stackSize == plainStackSize && pthread_attr_getguardsize(attributes, &guardSize) == 0 &&
                  pthread_attr_getguardsize(&plain, &plainGuardSize) == 0 && guardSize == plainGuardSize &&
                  pthread_attr_getaffinity_np(attributes, sizeof(cpus), &cpus) == 0 &&
                  pthread_attr_getaffinity_np(&plain, sizeof(plainCpus), &plainCpus) == 0 &&
                  CPU_EQUAL(&cpus, &plainCpus) &&
                  pthread_attr_getsigmask_np(attributes, &signalMask) == PTHREAD_ATTR_NO_SIGMASK_NP;
    pthread_attr_destroy(&plain);
    return serves;
}

}  // namespace

void reserveThreads(int count) {
    CreateFunction create = libraryCreate();
    for (int i = 0; create && i < count; ++i) {
        auto* reserved = new Reserved;
        if (create(&reserved->thread, nullptr, &waitForRoutine, reserved) != 0) {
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
    if (startOnReserved(thread, routine, argument))
        return 0;
    return pthread_create(thread, nullptr, routine, argument);
}

ThreadsFromReserve::ThreadsFromReserve() {
    ++tLibraryThreadsFromReserve;
}

ThreadsFromReserve::~ThreadsFromReserve() {
    --tLibraryThreadsFromReserve;
}

}  // namespace velmo::platform

// The program's pthread_create: it stands before the C library's for every library, as a
// program's own definitions do.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) noexcept {
    using namespace velmo::platform;
    if (tLibraryThreadsFromReserve > 0 && reservedThreadServes(attributes) &&
        startOnReserved(thread, routine, argument))
        return 0;
    CreateFunction create = libraryCreate();
    return create ? create(thread, attributes, routine, argument) : EAGAIN;
}
