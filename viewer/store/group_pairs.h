// The group pairs of one entity in file order, for entities whose groups repeat (vertices of
// an LWPOLYLINE, control points and knots of a SPLINE, the boundary paths of a HATCH). The
// buffers are kept from one entity to the next, so reading allocates only while they grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pictor {

class GroupPairs {
 public:
  void Clear() {
    codes_.clear();
    ends_.clear();
    data_.clear();
  }
  void Add(int code, std::string_view value) {
    data_.append(value);
    codes_.push_back(code);
    ends_.push_back(static_cast<std::uint32_t>(data_.size()));
  }
  std::size_t size() const { return codes_.size(); }
  int Code(std::size_t i) const { return codes_[i]; }
  std::string_view Value(std::size_t i) const {
    const std::size_t b = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(data_).substr(b, ends_[i] - b);
  }
  // Index of the first pair with CODE at or after FROM; size() when there is none.
  std::size_t Find(int code, std::size_t from = 0) const {
    for (std::size_t i = from; i < codes_.size(); ++i) {
      if (codes_[i] == code) return i;
    }
    return codes_.size();
  }

 private:
  std::vector<int> codes_;
  std::vector<std::uint32_t> ends_;
  std::string data_;
};

}  // namespace pictor
