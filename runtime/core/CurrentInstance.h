#pragma once
// The one live object of a class, reachable process-wide: an object becomes current when it is
// constructed and stops being current when it is destroyed (a newer one that replaced it stays).
// For the runtime's roots of which exactly one exists at a time (the native context and the
// interfaces through which lower floors reach it), so code holding no pointer can find them.
// Main thread only.

namespace velmo {

template <class T>
class CurrentInstance {
public:
    // The live object, or null.
    static T* current() { return instance; }

protected:
    CurrentInstance() { instance = static_cast<T*>(this); }
    ~CurrentInstance() {
        if (instance == static_cast<T*>(this))
            instance = nullptr;
    }
    CurrentInstance(const CurrentInstance&) = delete;
    CurrentInstance& operator=(const CurrentInstance&) = delete;

private:
    static inline T* instance = nullptr;
};

}  // namespace velmo
