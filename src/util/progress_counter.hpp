#pragma once

#include <atomic>
#include <cstdint>

namespace vexo {

// How far a long file operation has come, read from another thread while it runs: the operation
// sets the total once and adds each block it has read; reading it never waits for the operation.
struct ProgressCounter {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};

    void Start(std::uint64_t bytes) {
        done.store(0, std::memory_order_relaxed);
        total.store(bytes, std::memory_order_relaxed);
    }
    void Add(std::uint64_t bytes) { done.fetch_add(bytes, std::memory_order_relaxed); }
};

}  // namespace vexo
