#pragma once

// Working memory lent to one call at a time and kept for the next, so that
// repeated calls allocate nothing. Not thread_local: the MinGW-w64 runtime
// crashes running the destructors of thread_local objects when a worker
// thread ends, and a pool leaves nothing for an ending thread to destroy.
// It holds as many items as were ever in use at once.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ormelo::detail {

template <typename T>
class ScratchPool {
 public:
  class Lease {
   public:
    Lease(ScratchPool& pool, std::unique_ptr<T> item) : pool_(pool), item_(std::move(item)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.Return(std::move(item_)); }
    T* operator->() const { return item_.get(); }
    T& operator*() const { return *item_; }

   private:
    ScratchPool& pool_;
    std::unique_ptr<T> item_;
  };

  Lease Take() {
    std::unique_ptr<T> item;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        item = std::move(free_.back());
        free_.pop_back();
      }
    }
    if (!item) item = std::make_unique<T>();
    return Lease(*this, std::move(item));
  }

 private:
  void Return(std::unique_ptr<T> item) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(item));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> free_;
};

// One pool per type of working memory.
template <typename T>
typename ScratchPool<T>::Lease Scratch() {
  static ScratchPool<T> pool;
  return pool.Take();
}

}  // namespace ormelo::detail
