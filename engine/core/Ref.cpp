#include "engine/core/Ref.h"

namespace engine {

AutoreleasePool& AutoreleasePool::instance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::drain() {
    // Releasing one object may free others that add themselves again (a removed child parked here),
    // so keep swapping until nothing is left.
    while (!pending_.empty()) {
        std::vector<RefCounted*> batch;
        batch.swap(pending_);
        for (RefCounted* obj : batch) obj->release();
    }
}

}  // namespace engine
