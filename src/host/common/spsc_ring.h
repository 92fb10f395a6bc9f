#pragma once
// A fixed-capacity ring for one producer thread and one consumer thread, without locks: the
// producer alone writes `tail_`, the consumer alone writes `head_`, each publishes with release
// and reads the other's with acquire. The only path between the machine thread and the audio
// callback.

#include <atomic>
#include <cstddef>
#include <vector>

namespace host {

template <typename T>
class SpscRing {
 public:
  // Holds up to `capacity` items (rounded up to a power of two).
  explicit SpscRing(std::size_t capacity) : items_(RoundUp(capacity)), mask_(items_.size() - 1) {}

  std::size_t Capacity() const { return items_.size(); }

  // Either side: the items waiting now (a snapshot; the other side may change it at once).
  std::size_t Size() const {
    return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
  }

  // Producer: false when full.
  bool Push(const T& item) {
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == items_.size()) return false;
    items_[tail & mask_] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer: false when empty.
  bool Pop(T& item) {
    std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    item = items_[head & mask_];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

 private:
  static std::size_t RoundUp(std::size_t n) {
    std::size_t size = 1;
    while (size < n) size <<= 1;
    return size;
  }

  std::vector<T> items_;
  std::size_t mask_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace host
