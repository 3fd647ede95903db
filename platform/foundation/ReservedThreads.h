#pragma once
// Threads started ahead, before something that holds glibc's loader lock for long (the GL
// driver's load, in the program's start), and handed out while it does. Starting a thread takes
// that lock (its thread-local storage is set up under it), so a thread started during the
// driver's load waits for all of it, tens of milliseconds on the thread that asked. A reserved
// thread is already running: handing it its routine touches no loader state.
//
// Threads the runtime's own start makes (the task pool's workers) go through `startThread`,
// which takes a reserved thread while any is left and starts a new one otherwise. Each reserved
// thread serves once: it runs the routine and ends with it, and is joined like any thread.
//
// Threads a library starts on its own (pango starts its font-matching threads with g_thread_new)
// are out of startThread's reach: a thread that holds a `ThreadsFromReserve` has its own
// pthread_create calls served from the reserve. For that the program's pthread_create is this
// file's, which passes every other call to the C library's.

#include <pthread.h>

namespace velmo::platform {

// Starts `count` more threads that wait for a routine.
void reserveThreads(int count);
// Ends the reserved threads nobody took (joined). Before the program returns from main.
void releaseReservedThreads();
// How many reserved threads are left.
int reservedThreadCount();
// A joinable thread running routine(argument), as pthread_create starts one with default
// attributes: a reserved thread when one is left. The error number of pthread_create, or 0.
int startThread(pthread_t* thread, void* (*routine)(void*), void* argument);

// While one lives, the threads this thread starts through pthread_create are reserved ones while
// any is left and the call asks for nothing a reserved thread lacks (joinable, the default stack
// and scheduling; the new thread takes the caller's signal mask, as pthread_create's does).
class ThreadsFromReserve {
public:
    ThreadsFromReserve();
    ~ThreadsFromReserve();
    ThreadsFromReserve(const ThreadsFromReserve&) = delete;
    ThreadsFromReserve& operator=(const ThreadsFromReserve&) = delete;
};

}  // namespace velmo::platform
