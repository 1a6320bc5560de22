#pragma once
// Intrusive shared ownership. Objects start with one count held by the autorelease pool, which lets it
// go at the end of the frame: a node made but never added to a parent (or held) is freed then.
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    void retain() { ++count_; }
    void release() {
        if (--count_ == 0) delete this;
    }
    int refCount() const { return count_; }

private:
    int count_ = 1;
};

// Holds the one count every new object starts with until the end of the frame.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(RefCounted* obj) { pending_.push_back(obj); }
    // Releases everything added so far (objects released here may add more; those are drained too).
    void drain();
    std::size_t size() const { return pending_.size(); }

private:
    std::vector<RefCounted*> pending_;
};

// Counted reference, for owners (parents, the stage, a scene kept for later).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) { if (p_) p_->retain(); }
    Ref(const Ref& o) : p_(o.p_) { if (p_) p_->retain(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) : p_(o.get()) { if (p_) p_->retain(); }
    ~Ref() { if (p_) p_->release(); }
    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { Ref().swap(*this); }
    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

// Makes a new object whose first count belongs to the autorelease pool.
template <class T, class... Args>
T* makeAutoreleased(Args&&... args) {
    T* obj = new T(std::forward<Args>(args)...);
    AutoreleasePool::instance().add(obj);
    return obj;
}

}  // namespace engine
