// Block pool behind the class operator new/delete of CVertex and CEdge: objects are carved
// from large blocks in allocation order (so the half-edges of one mesh lie contiguously and a
// pass over the edge list reads memory front to back), a freed object goes on a free list, and
// when the last live object of a pool is freed the pool rewinds to its first block and keeps
// every block for the next run. Not thread-safe, like the library.
#pragma once

#include <cstddef>
#include <vector>

namespace trivola {

class BlockPool {
 public:
  BlockPool(std::size_t objectSize, std::size_t objectsPerBlock);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool();

  // Storage for one object; raises the framework's memory exception when none is left.
  void* Allocate();
  void Free(void* p) noexcept;
  std::size_t Live() const { return live_; }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  void NextBlock();

  std::size_t objectSize_;
  std::size_t blockBytes_;
  std::vector<char*> blocks_;
  std::size_t current_ = 0;  // index of the block bump_ points into
  char* bump_ = nullptr;
  char* bumpEnd_ = nullptr;
  FreeNode* free_ = nullptr;
  std::size_t live_ = 0;
};

BlockPool& VertexPool();
BlockPool& EdgePool();

}  // namespace trivola
