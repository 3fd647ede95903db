#pragma once
// Process-wide state that a host puts back to its start when it stops, so that one process can run
// the application several times (tests, a reload of the whole shell). Each singleton registers its
// reset beside its definition, the first time it is made; a host's stop runs them all, newest
// first (the reverse of the order they came up in, as destructors run). Main thread only.

namespace velmo::platform {

class ProcessReset {
public:
    using Reset = void (*)();

    // Adds a reset; returns true so that it can initialise a static flag beside the singleton:
    //     static Foo foo;
    //     static const bool registered = ProcessReset::add([] { foo = Foo(); });
    static bool add(Reset reset);
    // Runs every reset, newest first. Resets stay registered.
    static void runAll();
};

}  // namespace velmo::platform
