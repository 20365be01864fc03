// Block pools of the model objects; see pool.h.
#include "triangulation/pool.h"

#include <cstdlib>
#include <new>

#include "platform/framework/exceptions.h"
#include "triangulation/trivola.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TRIVOLA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TRIVOLA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TRIVOLA_POISON(p, n) ((void)(p), (void)(n))
#define TRIVOLA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace trivola {

namespace {
// Blocks are whole 2 MiB units, aligned to that size.
constexpr std::size_t kBlockAlign = std::size_t{2} << 20;
}  // namespace

BlockPool::BlockPool(std::size_t objectSize, std::size_t objectsPerBlock)
    // 16-byte slots: a 48-byte vertex or half-edge keeps its size and doubles stay aligned.
    : objectSize_(objectSize < sizeof(FreeNode) ? 16u : (objectSize + 15u) / 16u * 16u),
      blockBytes_((objectSize_ * objectsPerBlock + kBlockAlign - 1) / kBlockAlign * kBlockAlign) {}

BlockPool::~BlockPool() {
  for (char* block : blocks_) {
    TRIVOLA_UNPOISON(block, blockBytes_);
    std::free(block);
  }
}

void BlockPool::NextBlock() {
  if (bump_ != nullptr) ++current_;
  if (current_ >= blocks_.size()) {
    blocks_.reserve(blocks_.size() + 1);
    char* block = static_cast<char*>(std::aligned_alloc(kBlockAlign, blockBytes_));
    if (block == nullptr) AfxThrowMemoryException();
    TRIVOLA_POISON(block, blockBytes_);
    blocks_.push_back(block);
    current_ = blocks_.size() - 1;
  }
  bump_ = blocks_[current_];
  bumpEnd_ = bump_ + blockBytes_;
}

void* BlockPool::Allocate() {
  void* p;
  if (free_ != nullptr) {
    TRIVOLA_UNPOISON(free_, objectSize_);
    p = free_;
    free_ = free_->next;
  } else {
    if (bump_ == nullptr || static_cast<std::size_t>(bumpEnd_ - bump_) < objectSize_) NextBlock();
    p = bump_;
    bump_ += objectSize_;
    TRIVOLA_UNPOISON(p, objectSize_);
  }
  ++live_;
  return p;
}

void BlockPool::Free(void* p) noexcept {
  if (p == nullptr) return;
  if (--live_ == 0) {
    // Everything is free again: rewind so that the next run allocates front to back.
    free_ = nullptr;
    current_ = 0;
    bump_ = nullptr;
    bumpEnd_ = nullptr;
    for (char* block : blocks_) TRIVOLA_POISON(block, blockBytes_);
    return;
  }
  auto* node = static_cast<FreeNode*>(p);
  node->next = free_;
  free_ = node;
  TRIVOLA_POISON(p, objectSize_);
}

BlockPool& VertexPool() {
  static BlockPool pool(sizeof(CVertex), 43690);
  return pool;
}

BlockPool& EdgePool() {
  static BlockPool pool(sizeof(CEdge), 87381);
  return pool;
}

}  // namespace trivola
