// The expat-based oracle of the corpus tests (see landxml_oracle.h).
#include "landxml_oracle.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace oracle {
namespace {

// The first n characters of UTF-8 text.
std::string FirstChars(const std::string& s, std::size_t n) {
  // The lead byte gives the length of a character, so the cut never splits one. If the text ends
  // inside a character, i runs past the end and is clamped below.
  std::size_t i = 0, chars = 0;
  while (i < s.size() && chars < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    i += len;
    ++chars;
  }
  return s.substr(0, std::min(i, s.size()));
}

// Numbers of a content text (white space or commas between them).
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  std::string token;
  std::istringstream in(text);
  auto flush = [&] {
    if (token.empty()) return;
    char* end = nullptr;
    double v = std::strtod(token.c_str(), &end);
    // A token that is not wholly a number still counts, as 0, so the numbers after it keep their
    // positions. The text "none" therefore gives one number, not an empty list.
    out.push_back(*end == '\0' ? v : 0.0);
    token.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
      flush();
    } else {
      token.push_back(c);
    }
  }
  flush();
  return out;
}

// x is the easting and y the northing, while the file writes the northing first. A NaN z means no
// height was given; set tells a point that was read from one that is missing.
struct P3 {
  double x = 0, y = 0, z = NAN;
  bool set = false;
};

// What one pass over the file knows, handed to the expat callbacks as user data. stack and attrs
// grow and shrink together, so their last entries both describe the innermost open element.
struct State {
  Content content;
  std::vector<std::string> stack;
  std::string text;
  std::vector<std::map<std::string, std::string>> attrs;  // per open element
  double factor = 1.0;
  std::uint32_t unitFlags = 0;
  // mode 2
  int pointIds = 0, featureIds = 0, lineIds = 0;
  // Here a later point of the same name replaces the earlier one, so a reference takes the latest
  // point read so far.
  std::unordered_map<std::string, P3> byName;
  // First CgPoint of each name in the whole file (a first reading): the converter resolves a
  // reference to a point further on in the file by the first one that arrives.
  std::unordered_map<std::string, P3> firstByName;
  // Null during the first reading. In the second it points into the state of the first, which must
  // outlive it.
  const std::unordered_map<std::string, P3>* later = nullptr;
  // True from the start of a plan feature, parcel or free CoordGeom until a CoordGeom ends; it
  // decides whether a CoordGeom fills the current feature or opens a new one.
  bool inHand = false;
  Feature feature;
  P3 lineStart, lineEnd;
  std::string lineId;
  P3 cStart, cEnd, cCenter;
  double radius = 0, radiusStep = 0;
  bool cw = false;
  // mode 1
  std::string surfaceName;
  bool inTin = false;
  std::unordered_map<long, P3> vertices;
  // Accepted triangles by surface name. They outlast a Definition, so a triangle repeated in a
  // second Definition of the same surface is recognised.
  std::map<std::string, std::set<std::array<double, 9>>> models;
  std::map<std::string, std::size_t> surfaceIndex;
  Surface* surface = nullptr;
};

// A missing attribute and an empty one both give an empty string; HasAttr tells them apart.
std::string Attr(const State& s, const char* name) {
  auto it = s.attrs.back().find(name);
  return it == s.attrs.back().end() ? std::string() : it->second;
}
bool HasAttr(const State& s, const char* name) { return s.attrs.back().count(name) > 0; }

const std::string& Parent(const State& s) {  // the element containing the current one
  static const std::string none;
  return s.stack.size() >= 2 ? s.stack[s.stack.size() - 2] : none;
}

bool CoordGeomOpen(const State& s) {
  return std::find(s.stack.begin(), s.stack.end(), "CoordGeom") != s.stack.end();
}

// Coordinates in the text win over pntRef. A reference is looked up among the points already read,
// then among those of the whole file; if both fail, the result stays unset and its line or curve
// counts no segment.
P3 PointOf(State& s, const std::string& text) {
  P3 p;
  std::vector<double> n = Numbers(text);
  if (n.size() >= 2) {
    p.y = n[0] * s.factor;
    p.x = n[1] * s.factor;
    p.z = n.size() >= 3 ? n[2] * s.factor : NAN;
    p.set = true;
    return p;
  }
  if (!HasAttr(s, "pntRef")) return p;
  auto it = s.byName.find(Attr(s, "pntRef"));
  if (it != s.byName.end()) return it->second;
  if (s.later) {
    auto ahead = s.later->find(Attr(s, "pntRef"));
    if (ahead != s.later->end()) return ahead->second;
  }
  return p;
}

// An arc needs two distinct ends no further apart than the diameter. The small relative margin
// lets an exact half circle pass despite rounding.
bool ArcCreates(const P3& a, const P3& b, double r) {
  double chord = std::hypot(b.x - a.x, b.y - a.y);
  return std::isfinite(chord) && chord > 0 && r > 0 && chord <= 2 * r * (1 + 1e-9);
}

int CurveSegments(const State& s) {
  if (!s.cStart.set || !s.cEnd.set || !(s.radius > 0)) return 0;
  // A radius the file rounded: a chord longer than the diameter by two units of the radius's
  // last decimal (or 1e-6 of it) is a half circle.
  const double halfChord = std::hypot(s.cEnd.x - s.cStart.x, s.cEnd.y - s.cStart.y) / 2;
  // For radius 9.999 and a chord of 20, the excess of 0.001 is within twice the last decimal, so
  // it counts. For 9.97 the excess of 0.03 is above 0.02, and the checks below refuse it.
  if (halfChord > s.radius && halfChord - s.radius <= std::max(2 * s.radiusStep, 1e-6 * s.radius)) return 1;
  if (!s.cCenter.set) return ArcCreates(s.cStart, s.cEnd, s.radius) ? 1 : 0;  // no Center: the minor arc
  // Swapping the ends of a clockwise curve lets the sweep be measured counterclockwise in both
  // cases.
  const P3& a = s.cw ? s.cEnd : s.cStart;
  const P3& b = s.cw ? s.cStart : s.cEnd;
  double ax = a.x - s.cCenter.x, ay = a.y - s.cCenter.y, bx = b.x - s.cCenter.x, by = b.y - s.cCenter.y;
  double dot = ax * bx + ay * by, cross = ax * by - ay * bx;
  double sweep = dot == 0 && cross == 0 ? 0 : std::atan2(cross, dot);
  if (sweep < 0) sweep += 2 * std::numbers::pi;
  // An arc of up to half a circle is one segment; a longer one is split at its middle, because two
  // ends and a radius describe only the minor arc.
  if (sweep <= std::numbers::pi) return ArcCreates(s.cStart, s.cEnd, s.radius) ? 1 : 0;
  double mx = (ax + bx) / 2, my = (ay + by) / 2, len = std::hypot(mx, my);
  double ox = mx * s.radius / len, oy = my * s.radius / len;
  // The mean of the two end vectors points to the minor arc, so it is turned round for a major
  // one. Clockwise from (10, 0) to (0, 10) about the origin, the mean (5, 5) becomes the middle
  // (-7.07, -7.07).
  if (ax * by - ay * bx < 0) {
    ox = -ox;
    oy = -oy;
  }
  P3 mid{s.cCenter.x + ox, s.cCenter.y + oy, NAN, true};
  if (!ArcCreates(s.cStart, mid, s.radius)) return 0;
  return 1 + (ArcCreates(mid, s.cEnd, s.radius) ? 1 : 0);
}

void Start(void* data, const char* name, const char** atts) {
  State& s = *static_cast<State*>(data);
  s.stack.emplace_back(name);
  s.attrs.emplace_back();
  // expat passes names and values in turn, ended by a null pointer.
  for (int i = 0; atts[i] != nullptr; i += 2) s.attrs.back()[atts[i]] = atts[i + 1];
  s.text.clear();
  const std::string& tag = s.stack.back();
  const std::string& parent = Parent(s);
  if ((tag == "Metric" || tag == "Imperial") && parent == "Units" && HasAttr(s, "linearUnit")) {
    std::string u = Attr(s, "linearUnit");
    // The two foot units add up as bits, and the international foot wins when both appear. Any
    // other unit clears them and is looked up by name below.
    if (u == "foot") s.unitFlags |= 1;
    else if (u == "USSurveyFoot") s.unitFlags |= 2;
    else s.unitFlags = 4;
    s.factor = (s.unitFlags & 1) ? 0.3048000000012192 : (s.unitFlags & 2) ? 0.3048006096015289 : 1.0;
    if (s.unitFlags == 4) {
      s.factor = u == "millimeter" ? 0.001 : u == "centimeter" ? 0.01 : u == "kilometer" ? 1000.0
               : u == "inch" ? 0.0254 : u == "mile" ? 1609.344 : 1.0;
    }
  }
  if (tag == "PlanFeature" || tag == "Parcel") {
    s.inHand = true;
    s.feature = Feature{};
    s.feature.isParcel = tag == "Parcel";
    // Only unnamed features use up a number, and plan features, parcels and free CoordGeoms share
    // the counter.
    s.feature.id = HasAttr(s, "name") ? FirstChars(Attr(s, "name"), 16) : "P_" + std::to_string(s.featureIds++);
  } else if (tag == "CoordGeom" && !s.inHand) {
    s.inHand = true;
    s.feature = Feature{};
    s.feature.id = HasAttr(s, "name") ? FirstChars(Attr(s, "name"), 16) : "P_" + std::to_string(s.featureIds++);
  } else if (tag == "Line") {
    // Cleared so that a line lacking an end cannot borrow it from the line before.
    s.lineStart = s.lineEnd = P3{};
    s.lineId = HasAttr(s, "name") ? FirstChars(Attr(s, "name"), 16) : "L_" + std::to_string(s.lineIds++);
  } else if (tag == "Curve") {
    s.cStart = s.cEnd = s.cCenter = P3{};
    const std::string r = Attr(s, "radius");
    s.radius = HasAttr(s, "radius") ? std::atof(r.c_str()) * s.factor : 0;
    // The value of the radius's last written decimal: "9.999" gives 0.001 and "10" gives 1, each
    // times the unit factor.
    s.radiusStep = s.factor;
    if (r.find('.') != std::string::npos) {
      for (std::size_t k = r.find('.') + 1; k < r.size() && std::isdigit(static_cast<unsigned char>(r[k])); ++k) {
        s.radiusStep /= 10;
      }
    }
    s.cw = Attr(s, "rot") == "cw";
  } else if (tag == "Definition") {
    s.inTin = Attr(s, "surfType") == "TIN";
    if (s.inTin) {
      // Point ids are local to a Definition, whereas the surface below is shared by all
      // Definitions of its name.
      s.vertices.clear();
      auto found = s.surfaceIndex.find(s.surfaceName);
      if (found == s.surfaceIndex.end()) {
        s.surfaceIndex[s.surfaceName] = s.content.surfaces.size();
        s.content.surfaces.push_back(Surface{s.surfaceName});
        found = s.surfaceIndex.find(s.surfaceName);
      }
      // Looked up anew for each TIN Definition, because push_back may move the surfaces and leave
      // an older pointer dangling.
      s.surface = &s.content.surfaces[found->second];
    }
  } else if (tag == "Surface") {
    s.surfaceName = HasAttr(s, "name") ? FirstChars(Attr(s, "name"), 16) : "";
  }
}

void End(void* data, const char* name) {
  State& s = *static_cast<State*>(data);
  std::string tag = name;
  const std::string& parent = Parent(s);
  // The root element has depth 0.
  std::size_t depth = s.stack.size() - 1;  // the converter's depth while the element is open
  if (tag == "CgPoint") {
    std::vector<double> n = Numbers(s.text);
    if (HasAttr(s, "name") && n.size() >= 2) {
      const P3 p{n[1] * s.factor, n[0] * s.factor, n.size() >= 3 ? n[2] * s.factor : NAN, true};
      s.byName[Attr(s, "name")] = p;
      s.firstByName.emplace(Attr(s, "name"), p);
    }
    // A CgPoint elsewhere can still be referenced, but is not listed as a point.
    if (parent == "CgPoints" && depth >= 2) {
      Point p;
      // The number is taken before the coordinates are checked, so an unnamed point without
      // coordinates still uses one up.
      p.id = HasAttr(s, "name") ? FirstChars(Attr(s, "name"), 16) : "L_" + std::to_string(s.pointIds++);
      if (n.size() >= 2) {
        std::string code = FirstChars(Attr(s, "code"), 16);
        std::string desc = FirstChars(Attr(s, "desc"), 32);
        if (!code.empty()) {
          p.group = code;
          // With the description "DXF Block TREE" the code id is "TREE", the text after the first
          // ten bytes; the group keeps the code.
          p.codeId = desc.rfind("DXF Block", 0) == 0 ? (desc.size() > 10 ? desc.substr(10) : "") : code;
        }
        s.content.points.push_back(p);
      }
    }
  } else if ((tag == "Start" || tag == "End") && parent == "Line") {
    (tag == "Start" ? s.lineStart : s.lineEnd) = PointOf(s, s.text);
  } else if ((tag == "Start" || tag == "End" || tag == "Center") && parent == "Curve") {
    P3 p = PointOf(s, s.text);
    if (p.set) (tag == "Start" ? s.cStart : tag == "End" ? s.cEnd : s.cCenter) = p;
  } else if (tag == "Line") {
    bool ok = s.lineStart.set && s.lineEnd.set;
    // A complete line outside a CoordGeom becomes a feature of its own with one segment; inside,
    // it only adds to the feature in hand.
    if (depth >= 4 && parent == "CoordGeom") {
      s.feature.segments += ok;
    } else if (ok) {
      s.content.features.push_back(Feature{s.lineId, false, 1, ""});
    }
  } else if (tag == "Curve") {
    if (depth >= 4 && parent == "CoordGeom") s.feature.segments += CurveSegments(s);
  } else if ((tag == "PntList2D" || tag == "PntList3D") && CoordGeomOpen(s)) {
    std::vector<double> n = Numbers(s.text);
    std::size_t per = tag == "PntList2D" ? 2 : 3;
    // A closing pair in a list of triples counts as a point without height: five numbers make two
    // tuples and so one segment. A single leftover number is ignored.
    std::size_t tuples = n.size() / per + (per == 3 && n.size() % 3 == 2 ? 1 : 0);
    if (tuples >= 1) s.feature.segments += static_cast<int>(tuples - 1);
  } else if (tag == "Feature" && parent == "CoordGeom") {
    if (Attr(s, "code") == "Layer") s.feature.layerCode = FirstChars(s.text, 16);
  } else if (tag == "CoordGeom") {
    // Written even without segments. Clearing inHand makes a second CoordGeom in the same plan
    // feature a feature of its own.
    s.content.features.push_back(s.feature);
    s.feature = Feature{};
    s.inHand = false;
  } else if (tag == "P" && s.inTin && parent == "Pnts" && depth >= 5) {
    // Counted before the coordinates are read, so a point with unusable text still counts but
    // cannot carry a face. For a repeated id, the first point stays.
    ++s.surface->points;
    ++s.content.surfacePoints;
    std::vector<double> n = Numbers(s.text);
    if (n.size() >= 2) {
      long id = std::atol(Attr(s, "id").c_str());
      s.vertices.emplace(id, P3{n[1] * s.factor, n[0] * s.factor, n.size() >= 3 ? n[2] * s.factor : NAN, true});
    }
  } else if (tag == "F" && s.inTin && parent == "Faces" && depth >= 5) {
    std::vector<double> n = Numbers(s.text);
    if (Attr(s, "i") != "1" && n.size() >= 3) {
      const P3* v[3];
      for (int k = 0; k < 3; ++k) {
        auto it = s.vertices.find(static_cast<long>(n[static_cast<std::size_t>(k)]));
        // A face naming an unread point leaves all the counts unchanged. The block below closes
        // before the label, since a goto may not jump over initialisations into their scope.
        if (it == s.vertices.end()) goto done;
        v[k] = &it->second;
      }
      {
        ++s.surface->eligible;
        bool finite = true;
        for (auto* p : v) finite = finite && std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z);
        // Twice the signed area in plan. It is compared with the square of the longest side, so
        // the test for a flat triangle does not depend on its size.
        double cross = (v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) - (v[1]->y - v[0]->y) * (v[2]->x - v[0]->x);
        double longest = 0;
        for (int k = 0; k < 3; ++k) {
          const P3* a = v[k];
          const P3* b = v[(k + 1) % 3];
          longest = std::max(longest, std::hypot(b->x - a->x, b->y - a->y));
        }
        bool equal = (v[0]->x == v[1]->x && v[0]->y == v[1]->y) || (v[1]->x == v[2]->x && v[1]->y == v[2]->y) ||
                     (v[0]->x == v[2]->x && v[0]->y == v[2]->y);
        // A repeated triangle has the same three vertices, heights included.
        std::array<std::array<double, 3>, 3> key{{{v[0]->x, v[0]->y, v[0]->z},
                                                  {v[1]->x, v[1]->y, v[1]->z},
                                                  {v[2]->x, v[2]->y, v[2]->z}}};
        // Sorting makes the key independent of the starting vertex and the winding.
        std::sort(key.begin(), key.end());
        std::array<double, 9> flat{key[0][0], key[0][1], key[0][2], key[1][0], key[1][1],
                                   key[1][2], key[2][0], key[2][1], key[2][2]};
        // The insert comes last, so only triangles that passed the other tests are remembered, and
        // NaN heights never reach the ordered set.
        bool ok = finite && !equal && std::fabs(cross) > 1e-12 * longest * longest &&
                  s.models[s.surface->name].insert(flat).second;
        if (ok) {
          ++s.surface->accepted;
          ++s.content.acceptedFaces;
        } else {
          ++s.content.refusedFaces;
        }
      }
    }
  done:;
  } else if (tag == "Definition") {
    s.inTin = false;
  }
  s.stack.pop_back();
  s.attrs.pop_back();
  // Each start and end tag clears the text, so an element with children sees only what follows its
  // last child.
  s.text.clear();
}

void Text(void* data, const char* chars, int len) {
  // expat may deliver one text in several calls, so the pieces are appended.
  static_cast<State*>(data)->text.append(chars, static_cast<std::size_t>(len));
}

}  // namespace

namespace {

State Parse(const std::string& path, const std::string& bytes,
            const std::unordered_map<std::string, P3>* later) {
  State state;
  state.later = later;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, Start, End);
  XML_SetCharacterDataHandler(parser, Text);
  if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_ERROR) {
    // The message is built before the parser is freed, because the error code and line number come
    // from it.
    std::string message = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                          std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    throw std::runtime_error(path + ": " + message);
  }
  XML_ParserFree(parser);
  return state;
}

}  // namespace

Content Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives no bytes, which expat reports as an error, so Read throws
  // for it too.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first reading serves only to collect the point names; its counts are dropped. It must stay
  // alive until the second has finished.
  const State first = Parse(path, bytes, nullptr);
  return Parse(path, bytes, &first.firstByName).content;
}

}  // namespace oracle
