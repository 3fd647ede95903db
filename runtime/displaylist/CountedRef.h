#pragma once
// A holder of one counted reference to an object with retain() and release() (release may free
// it): a node's bitmap data cell, a cached texture. Copying takes another reference; the holder
// drops its own when it goes or is reassigned.

#include <utility>

namespace velmo {

template <typename T>
class CountedRef {
public:
    CountedRef() = default;
    // Takes a new reference to `object` (null holds nothing).
    explicit CountedRef(T* object) : target(object) {
        if (target)
            target->retain();
    }
    // Takes over a reference the caller already owns.
    static CountedRef adopt(T* object) {
        CountedRef ref;
        ref.target = object;
        return ref;
    }
    CountedRef(const CountedRef& other) : CountedRef(other.target) {}
    CountedRef(CountedRef&& other) noexcept : target(std::exchange(other.target, nullptr)) {}
    CountedRef& operator=(const CountedRef& other) {
        CountedRef(other).swap(*this);
        return *this;
    }
    CountedRef& operator=(CountedRef&& other) noexcept {
        CountedRef(std::move(other)).swap(*this);
        return *this;
    }
    ~CountedRef() { reset(); }

    void reset() {
        if (T* old = std::exchange(target, nullptr))
            old->release();
    }
    void swap(CountedRef& other) noexcept { std::swap(target, other.target); }
    T* get() const { return target; }
    T* operator->() const { return target; }
    explicit operator bool() const { return target != nullptr; }

private:
    T* target = nullptr;
};

}  // namespace velmo
