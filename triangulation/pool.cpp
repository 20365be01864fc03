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

// A slot holds at least a FreeNode, since a freed object's own bytes store the free-list link.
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
  // A null bump_ means a new or rewound pool, where current_ already names the block to use;
  // otherwise the current block is spent.
  if (bump_ != nullptr) ++current_;
  if (current_ >= blocks_.size()) {
    // Reserving first means push_back cannot throw and leak the new block.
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

char* BlockPool::Carve(std::size_t bytes) {
  // The unused tail of the old block stays idle until the pool rewinds. The new block is not
  // measured again, so bytes must not exceed blockBytes_.
  if (bump_ == nullptr || static_cast<std::size_t>(bumpEnd_ - bump_) < bytes) NextBlock();
  char* p = bump_;
  bump_ += bytes;
  return p;
}

void BlockPool::SetGrid(double minX, double minY, double maxX, double maxY, int cells) {
  // The negated tests also turn away NaN bounds, which leaves the pool without a grid.
  if (!(cells > 0) || !(maxX > minX) || !(maxY > minY)) {
    lanes_.clear();
    cells_ = 0;
    return;
  }
  cells_ = cells;
  gridX_ = minX;
  gridY_ = minY;
  cellsPerX_ = cells / (maxX - minX);
  cellsPerY_ = cells / (maxY - minY);
  lanes_.assign(static_cast<std::size_t>(cells) * static_cast<std::size_t>(cells), Lane{});
}

void* BlockPool::AllocateNear(double x, double y) {
  // Freed slots are reused first, wherever they lie, so placement by cell works only while the
  // free list is empty.
  if (cells_ == 0 || free_ != nullptr) return Allocate();
  const double fx = (x - gridX_) * cellsPerX_, fy = (y - gridY_) * cellsPerY_;
  // Clamping before the cast keeps it in range: with 4 cells over 0 to 100, x = 60 gives cell 2, x
  // = 100 gives 3 and NaN gives 0.
  const int cx = fx > 0.0 ? (fx < cells_ - 1 ? static_cast<int>(fx) : cells_ - 1) : 0;
  const int cy = fy > 0.0 ? (fy < cells_ - 1 ? static_cast<int>(fy) : cells_ - 1) : 0;
  Lane& lane = lanes_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(cells_) + static_cast<std::size_t>(cx)];
  // A new lane has both pointers null, so its first use carves a chunk too.
  if (lane.cur == lane.end) {
    lane.cur = Carve(kChunkObjects * objectSize_);
    lane.end = lane.cur + kChunkObjects * objectSize_;
  }
  void* p = lane.cur;
  lane.cur += objectSize_;
  TRIVOLA_UNPOISON(p, objectSize_);
  ++live_;
  return p;
}

void* BlockPool::Allocate() {
  void* p;
  if (free_ != nullptr) {
    // The link lies inside the poisoned slot, so unpoisoning must precede reading next.
    TRIVOLA_UNPOISON(free_, objectSize_);
    p = free_;
    free_ = free_->next;
  } else {
    p = Carve(objectSize_);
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
    // Lanes point into blocks about to be carved again; keeping them would hand out the same slot
    // twice.
    lanes_.clear();
    cells_ = 0;
    for (char* block : blocks_) TRIVOLA_POISON(block, blockBytes_);
    return;
  }
  auto* node = static_cast<FreeNode*>(p);
  node->next = free_;
  free_ = node;
  TRIVOLA_POISON(p, objectSize_);
}

BlockPool& VertexPool() {
  // At 48 bytes a slot, 43690 objects take 2097120 bytes, just under one 2 MiB unit.
  static BlockPool pool(sizeof(CVertex), 43690);
  return pool;
}

BlockPool& EdgePool() {
  static BlockPool pool(sizeof(CEdge), 87381);
  return pool;
}

}  // namespace trivola
