// Surfaces (see SurfaceReader.h).
#include "converter/SurfaceReader.h"

#include <algorithm>
#include <cstdlib>

#include "converter/ElementReader.h"
#include "converter/FeatureCodes.h"
#include "converter/ProgressDialog.h"

namespace sorvan {
namespace {

// Turns a surface definition into a terrain model stored under a feature of the job database.
// StartDefinition() creates or finds the feature and fetches its model, ReadVertex() collects
// points by id, ReadFace() looks up three of them and adds a triangle to the model, and Write()
// stores the model with its stamps and display attributes. The points of a face must be read
// before the face, since an unknown id drops it. VertexSetC starts with a table indexed by id and
// changes to a hash when the ids are too scattered.
constexpr std::size_t kFirstSize = 1024;

// Home slot of an id in the hash (a multiplicative hash's top bits).
std::size_t Home(std::int32_t id, std::size_t mask) {
  // The id goes through unsigned so that negative ids hash too. Bits 32 and up of the product are
  // cut by mask, which must therefore be a power of two minus one.
  const std::uint64_t x = static_cast<std::uint32_t>(id) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(x >> 32) & mask;
}

std::uint64_t Slot(std::int32_t id, std::size_t index) {
  // The index is stored plus one so that no used slot equals 0, the mark of a free one: id 0 at
  // index 0 gives 1, and id 5 at index 0 gives 0x0000000500000001.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 32 | (static_cast<std::uint64_t>(index) + 1);
}

std::int32_t SlotId(std::uint64_t slot) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(slot >> 32)); }

}  // namespace

void VertexSetC::Clear() {
  vertices_.clear();
  hashed_ = false;
  base_ = 0;
  direct_.clear();
  slots_.clear();
}

// Works in 64 bits so that ids near the ends of the 32-bit range cannot overflow the bounds. With
// one vertex of id 1 the table covers 1 to 1024 and the limit is 4 * 2 + 1024 = 1032; id 2000
// would need 2000 cells, so the answer is false and Insert() changes to the hash.
bool VertexSetC::Cover(std::int64_t id) {
  const auto size = static_cast<std::int64_t>(direct_.size());
  const auto limit = static_cast<std::int64_t>(4 * (vertices_.size() + 1) + kFirstSize);
  if (size == 0) {
    direct_.assign(kFirstSize, 0);
    base_ = id;
    return true;
  }
  const std::int64_t end = base_ + size;
  if (id >= base_ && id < end) return true;
  // Grown by doubling towards the id (or just to it when doubling passes the limit), so that
  // ids in rising or falling order cost amortised O(1).
  std::int64_t lo = base_, hi = end;
  if (id >= end) {
    hi = std::max(id + 1, end + size);
    if (hi - lo > limit) hi = id + 1;
  } else {
    lo = std::min(id, base_ - size);
    if (hi - lo > limit) lo = id;
  }
  if (hi - lo > limit) return false;
  std::vector<std::uint32_t> grown(static_cast<std::size_t>(hi - lo), 0);
  // Growing downwards moves the old cells up by base_ - lo, so each id is still found at id -
  // base_; growing upwards the shift is 0.
  std::copy(direct_.begin(), direct_.end(), grown.begin() + static_cast<std::ptrdiff_t>(base_ - lo));
  direct_.swap(grown);
  base_ = lo;
  return true;
}

void VertexSetC::ToHash() {
  hashed_ = true;
  // Swapping with an empty vector gives the table's memory back, which clear() would not.
  std::vector<std::uint32_t>().swap(direct_);
  GrowHash();
}

void VertexSetC::GrowHash() {
  // The size stays a power of two for the mask and at least twice the vertex count plus one: 511
  // vertices fit in 1024 slots, 512 need 2048. Free slots therefore remain, and these end every
  // probe loop.
  std::size_t size = kFirstSize;
  while ((vertices_.size() + 1) * 2 > size) size *= 2;
  slots_.assign(size, 0);
  // Rebuilt from vertices_, whose ids are already unique, so no comparison of ids is needed here.
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    std::size_t at = Home(vertices_[i].GetID(), size - 1);
    while (slots_[at] != 0) at = (at + 1) & (size - 1);
    slots_[at] = Slot(vertices_[i].GetID(), i);
  }
}

bool VertexSetC::Insert(const GMP::VertexC& vertex) {
  const std::int32_t id = vertex.GetID();
  if (!hashed_) {
    if (Cover(id)) {
      std::uint32_t& cell = direct_[static_cast<std::size_t>(id - base_)];
      if (cell != 0) return false;
      vertices_.push_back(vertex);
      // The size after the push is the index plus one, as the table stores it.
      cell = static_cast<std::uint32_t>(vertices_.size());
      return true;
    }
    ToHash();
  }
  if ((vertices_.size() + 1) * 2 > slots_.size()) GrowHash();
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = Home(id, mask);
  while (slots_[at] != 0) {
    if (SlotId(slots_[at]) == id) return false;
    at = (at + 1) & mask;
  }
  // Written before the push, while the size is still the index the vertex is about to get.
  slots_[at] = Slot(id, vertices_.size());
  vertices_.push_back(vertex);
  return true;
}

// The pointer leads into vertices_, so a later successful Insert() or a Clear() can make it
// invalid.
const GMP::VertexC* VertexSetC::Find(std::int32_t id) const {
  if (!hashed_) {
    // Subtracted in 64 bits, so ids far below base_ come out negative and are refused; an empty
    // table refuses every id.
    const std::int64_t at = id - base_;
    if (at < 0 || at >= static_cast<std::int64_t>(direct_.size())) return nullptr;
    const std::uint32_t cell = direct_[static_cast<std::size_t>(at)];
    return cell != 0 ? &vertices_[cell - 1] : nullptr;
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = Home(id, mask);
  while (slots_[at] != 0) {
    // The low half of the slot is the index plus one.
    if (SlotId(slots_[at]) == id) return &vertices_[static_cast<std::uint32_t>(slots_[at]) - 1];
    at = (at + 1) & mask;
  }
  return nullptr;
}

void SurfaceReaderC::ReadName(std::string_view attributes) {
  if (GetAttribute(attributes, "name", value_)) {
    surfaceName = UTL::WidenUtf8(value_, 16);
  } else {
    // Without a name attribute the name of the surface before must not carry over.
    surfaceName.Empty();
  }
}

ODM::DbFeatureRefC SurfaceReaderC::FindFeature(ODM::DbDatabaseC& database) {
  ODM::DbFeatureExtentC extent(database, true);
  ODM::DbFeatureSortCriterionC criterion(1, 1);
  ODM::DbFeatureIteratorC iterator;
  extent.SetupIterator(criterion, iterator);
  ODM::DbFeatureC templ;
  templ.SetFeatureId(surfaceName);
  if (!extent.Find(iterator, templ, criterion, 1, nullptr)) return {};
  return iterator.GetElement();
}

// Creation has a transaction of its own, which is already destroyed when the handler runs. A
// second one then fetches the model by name, so new and existing surfaces take the same path.
bool SurfaceReaderC::StartDefinition(ODM::DbDatabaseC& database) {
  alreadyPresent = false;
  try {
    ODM::DbTransactionC transaction(database);
    transaction.Begin(true, false);
    ODM::DbFeatureRefC feature(ODM::DbFeatureC::CreateFeature(database));
    feature->SetFeatureId(surfaceName);
    feature->SetFeatureType(1);
    GMP::RefCountPtrC<GMP::TerrainModelC> created(new GMP::TerrainModelC(nullptr, nullptr));
    feature->SetGeometry(created.get());
    transaction.Commit();
  } catch (const ODM::DbErrorC& error) {
    // A surface of this name exists already: its model is used.
    if (error.GetKind() != ODM::DbErrorC::kDuplicateFeature) throw;
    alreadyPresent = true;
  }
  ODM::DbTransactionC transaction(database);
  transaction.Begin(true, false);
  // Cleared before the lookup, so that a failed one leaves neither model nor points of the
  // previous definition.
  model.reset();
  vertices.Clear();
  if (ODM::DbFeatureRefC feature = FindFeature(database)) {
    GMP::RefCountPtrC<GMP::GeometryC> geometry = feature->GetGeometry();
    model = GMP::AsTerrainModel(geometry.get());
  }
  transaction.Commit();
  return static_cast<bool>(model);
}

void SurfaceReaderC::ReadVertex(std::string_view attributes, std::string_view text, double factor) {
  GMP::VertexC vertex;
  if (GetAttribute(attributes, "id", value_)) vertex.SetID(ReadInt(value_));
  std::uint32_t position = 0;
  double easting, northing, height;
  // A P whose content does not parse is not inserted: faces naming it are dropped.
  if (ParseRealTuple(text, position, easting, northing, height, false, factor)) {
    vertex.SetX(easting);
    vertex.SetY(northing);
    vertex.SetZ(height);
    vertices.Insert(vertex);
  }
  // Counts each P read, including one that did not parse or whose id was taken.
  ProgressDialogC::Instance().AddPoint();
}

void SurfaceReaderC::ReadFace(std::string_view attributes, std::string_view text) {
  // Faces marked invisible lie outside the surface's boundary or inside its holes.
  if (GetAttribute(attributes, "i", value_) && value_ == "1") return;
  std::uint32_t position = 0;
  std::int32_t ids[3];
  if (!ParseIntTuple(text, position, ids[0], ids[1], ids[2], false)) return;
  const GMP::VertexC* found[3];
  for (int k = 0; k < 3; ++k) {
    found[k] = vertices.Find(ids[k]);
    // A face dropped here, or by the other early returns, is counted neither as read nor as
    // skipped.
    if (found[k] == nullptr) return;
  }
  if (!model) return;
  // The corners are copies with id 0; only the coordinates go into the triangle.
  auto corner = [&](int k) { return GMP::VertexC(0, found[k]->GetX(), found[k]->GetY(), found[k]->GetZ()); };
  GMP::TriangleC triangle(corner(0), corner(1), corner(2));
  if (model->AddTriangle(triangle) == 0) {
    ProgressDialogC::Instance().AddTriangleRead();
  } else {
    ProgressDialogC::Instance().AddTriangleSkipped();
  }
}

bool SurfaceReaderC::Write(ODM::DbDatabaseC& database) {
  try {
    // One stamp serves as both creation and modification time.
    double t = NextTimeStamp();
    SDI::DisplayAttributesC display;
    display.SetLineStyle(0);
    display.SetLineThickness(0);
    display.SetColour(0);
    ODM::DbTransactionC transaction(database);
    transaction.Begin(true, false);
    ODM::DbFeatureRefC feature = FindFeature(database);
    if (!feature) return false;  // rolled back: nothing of another feature is touched
    feature->SetCreationTime(t);
    feature->SetModificationTime(t);
    feature->ModifyStatus(0, 0);
    feature->SetStoredPointKind(1);
    feature->SetDisplayAttributes(display);
    feature->SetGeometry(static_cast<const GMP::GeometryC*>(model.get()));
    transaction.Commit();
  } catch (const ODM::DbErrorC& error) {
    LogDbError(error);
    throw;
  }
  return true;
}

}  // namespace sorvan
