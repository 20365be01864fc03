// Block pool behind the class operator new/delete of CVertex and CEdge: objects are carved
// from large blocks in allocation order, or (AllocateNear) from small per-cell chunks so that
// the half-edges of one part of the mesh lie together; a freed object goes on a free list, and
// when the last live object of a pool is freed the pool rewinds to its first block and keeps
// every block for the next run. Not thread-safe, like the library.
//
// The two pools are process-wide and must stay so: they stand behind the class operator new
// of CVertex and CEdge, which a host calls too and which knows no model. Every model of the
// process draws from them; the grid that CVertexCollection::ReadVertices sets is a placement
// hint only (it changes where objects lie, never what a run computes) and is dropped when the
// pool rewinds.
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
  // Storage for an object that lives near (x, y): with a grid set, objects of one grid cell are
  // carved from chunks of their own, so that mesh neighbours share cache lines and pages.
  void* AllocateNear(double x, double y);
  // Sets the grid of AllocateNear: cells x cells over the box. Dropped when the pool rewinds.
  void SetGrid(double minX, double minY, double maxX, double maxY, int cells);
  void Free(void* p) noexcept;
  std::size_t Live() const { return live_; }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  void NextBlock();
  char* Carve(std::size_t bytes);

  struct Lane {
    char* cur = nullptr;
    char* end = nullptr;
  };
  static constexpr std::size_t kChunkObjects = 32;

  std::size_t objectSize_;
  std::size_t blockBytes_;
  std::vector<char*> blocks_;
  std::size_t current_ = 0;  // index of the block bump_ points into
  char* bump_ = nullptr;
  char* bumpEnd_ = nullptr;
  FreeNode* free_ = nullptr;
  std::size_t live_ = 0;
  std::vector<Lane> lanes_;  // one per grid cell; empty when no grid is set
  int cells_ = 0;
  double gridX_ = 0.0, gridY_ = 0.0, cellsPerX_ = 0.0, cellsPerY_ = 0.0;
};

BlockPool& VertexPool();
BlockPool& EdgePool();

}  // namespace trivola
