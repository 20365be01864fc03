// pictor info: loads a drawing through Regen and reports what the store holds.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/activex/host.h"
#include "platform/gdi/gdi.h"
#include "tools/pictor/commands.h"
#include "tools/pictor/load_bounds.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

using pictor::DXF;

void PrintInfoHelp() {
  std::puts(
      "Usage: pictor info FILE [--json] [--entities] [--r12] [--max-entities N]\n"
      "                        [--spool-budget BYTES]\n"
      "Loads FILE with the viewer control (as Regen does) and prints the number of rows of each\n"
      "table, the drawing-order count, the layers (name, colour, on, new), the extents and\n"
      "whether they came from the header, the number of blocks, RedlineTextHeight and the entity\n"
      "kinds the load skipped (not drawn) with their counts. Entities of newer drawings are read\n"
      "(the control's NewerEntities True) unless --r12 is given.\n"
      "  --json       print one JSON object\n"
      "  --entities   with --json: add \"entities\", the drawing-order table in order\n"
      "  --r12        read by the R12 rules alone (NewerEntities False)\n"
      "  --max-entities N       fail the load (Out of memory) beyond N rows and spool records\n"
      "                         together (default 20000000)\n"
      "  --spool-budget BYTES   fail the load beyond BYTES of block spool files (default 4 GiB)\n"
      "Exit codes: 0 loaded, 1 the load failed (the control's error is printed), 2 usage.");
}

// Length of a valid UTF-8 sequence at S (0 when the bytes there are not one).
std::size_t Utf8Length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF) n = 3;
  else if (b0 >= 0xF0 && b0 <= 0xF4) n = 4;
  else return 0;
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// A JSON string of a drawing text: valid UTF-8 sequences pass, other bytes are Windows-1252.
std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    const std::size_t n = Utf8Length(s.substr(i));
    if (n > 0) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    gdi::AppendUtf8(out, gdi::Cp1252CodePoint(c));
    ++i;
  }
  out.push_back('"');
  return out;
}

std::string Num(float v) {
  if (!std::isfinite(v)) {
    return "null";
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Num(std::int32_t v) { return std::to_string(v); }

// Builds the members of one JSON object.
class Obj {
 public:
  Obj& Field(std::string_view name, const std::string& rawJson) {
    if (!first_) out_ += ", ";
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\": ";
    out_ += rawJson;
    return *this;
  }
  Obj& F(std::string_view name, float v) { return Field(name, Num(v)); }
  Obj& L(std::string_view name, std::int32_t v) { return Field(name, Num(v)); }
  Obj& S(std::string_view name, std::string_view v) { return Field(name, JsonString(v)); }
  std::string Str() const { return "{" + out_ + "}"; }

 private:
  std::string out_;
  bool first_ = true;
};

std::string EntityJson(const DXF& dxf, std::int32_t type, std::int32_t row) {
  Obj o;
  o.L("type", type).L("row", row);
  switch (type) {
    case pictor::kLine: {
      const auto& r = dxf.Store().gLines[row];
      o.F("X1", r.X1).F("Y1", r.Y1).F("X2", r.X2).F("Y2", r.Y2).L("LayerID", r.LayerID)
          .L("Color", r.Color).L("LineType", r.LineType).L("Redline", r.Redline);
      break;
    }
    case pictor::kPolySeg: {
      const auto& r = dxf.Store().gPolys[row];
      o.F("X1", r.X1).F("Y1", r.Y1).F("X2", r.X2).F("Y2", r.Y2).F("Width", r.Width)
          .L("LayerID", r.LayerID).L("Color", r.Color).F("Bulge", r.Bulge);
      break;
    }
    case pictor::kText: {
      const auto& r = dxf.Store().gTexts[row];
      o.F("X", r.X).F("Y", r.Y).S("Text", r.Text.trimmed()).F("Height", r.Height)
          .F("Rotation", r.Rotation).L("HorzAlign", r.HorzAlign).L("LayerID", r.LayerID)
          .L("Underline", r.Underline).L("Color", r.Color).S("FontName", r.FontName.trimmed())
          .F("FontScalar", r.FontScalar).L("Redline", r.Redline);
      break;
    }
    case pictor::kCircle: {
      const auto& r = dxf.Store().gCircles[row];
      o.F("X", r.X).F("Y", r.Y).F("Radius", r.Radius).F("StartAngle", r.StartAngle)
          .F("EndAngle", r.EndAngle).L("LayerID", r.LayerID).L("Color", r.Color)
          .L("LineType", r.LineType).L("Redline", r.Redline);
      break;
    }
    case pictor::kSolid: {
      const auto& r = dxf.Store().gSolids[row];
      o.F("X1", r.X1).F("Y1", r.Y1).F("X2", r.X2).F("Y2", r.Y2).F("X3", r.X3).F("Y3", r.Y3)
          .F("X4", r.X4).F("Y4", r.Y4).L("LayerID", r.LayerID).L("Color", r.Color);
      break;
    }
    case pictor::kPoint: {
      const auto& r = dxf.Store().gPoints[row];
      o.F("X", r.X).F("Y", r.Y).L("LayerID", r.LayerID).L("Color", r.Color);
      break;
    }
    case pictor::kAttrib: {
      const auto& r = dxf.Store().gAttribs[row];
      o.L("BlockNo", r.BlockNo).F("X", r.X).F("Y", r.Y).S("Text", r.Text.trimmed())
          .F("Height", r.Height).F("Rotation", r.Rotation).L("HorzAlign", r.HorzAlign)
          .L("LayerID", r.LayerID).L("Color", r.Color).S("FontName", r.FontName.trimmed())
          .F("FontScalar", r.FontScalar);
      break;
    }
    case pictor::kHatch: {
      const auto& r = dxf.Store().gHatches[row];
      std::string rings = "[";
      for (std::size_t k = 0; k < r.RingSizes.size(); ++k) {
        rings += (k > 0 ? ", " : "") + Num(r.RingSizes[k]);
      }
      o.Field("RingSizes", rings + "]").L("LayerID", r.LayerID).L("Color", r.Color);
      break;
    }
    default:
      break;
  }
  return o.Str();
}

// The entity kinds the load skipped, as a JSON object and as one line of text.
std::string SkippedJson(const DXF& dxf) {
  std::string out = "{";
  for (const auto& [name, count] : dxf.Store().gSkipped) {
    if (out.size() > 1) out += ", ";
    out += JsonString(name) + ": " + Num(count);
  }
  return out + "}";
}

void PrintJson(DXF& dxf, bool entities) {
  std::string out = "{\n";
  auto line = [&](std::string_view key, const std::string& value, bool comma = true) {
    out += "  \"";
    out += key;
    out += "\": ";
    out += value;
    out += comma ? ",\n" : "\n";
  };
  line("file", JsonString(dxf.Store().gCurrentFile));
  line("lines", Num(dxf.Store().gLineCount));
  line("polys", Num(dxf.Store().gPolyCount));
  line("texts", Num(dxf.Store().gTextCount));
  line("circles", Num(dxf.Store().gCircleCount));
  line("solids", Num(dxf.Store().gSolidCount));
  line("points", Num(dxf.Store().gPointCount));
  line("attribs", Num(dxf.Store().gAttribCount));
  line("seq", Num(dxf.Store().gSeqCount));
  line("blocks", Num(dxf.Store().gBlockCount));
  if (dxf.NewerEntities()) line("hatches", Num(dxf.Store().gHatchCount));
  line("skipped", SkippedJson(dxf));
  std::string layers = "[";
  for (std::int32_t i = 1; i <= dxf.Layers().Count(); ++i) {
    const pictor::DXFLayer& l = dxf.Layers().Item(i);
    layers += i > 1 ? ",\n    " : "\n    ";
    layers += Obj()
                  .S("name", l.LayerName)
                  .L("color", l.LayerColor)
                  .Field("on", l.LayerOn != 0 ? "true" : "false")
                  .Field("new", l.NewLayer != 0 ? "true" : "false")
                  .Str();
  }
  layers += dxf.Layers().Count() > 0 ? "\n  ]" : "]";
  line("layers", layers);
  line("extents", Obj()
                      .F("left", dxf.Store().gExtents.Left)
                      .F("top", dxf.Store().gExtents.Top)
                      .F("right", dxf.Store().gExtents.Right)
                      .F("bottom", dxf.Store().gExtents.Bottom)
                      .Field("fromHeader", dxf.Store().gExtentsFromHeader != 0 ? "true" : "false")
                      .Str());
  line("redlineTextHeight", Num(dxf.RedlineTextHeight()), entities);
  if (entities) {
    std::string list = "[";
    for (std::int32_t i = 1; i <= dxf.Store().gSeqCount; ++i) {
      const pictor::SeqEntry& e = dxf.Store().gSeqArray[i];
      list += i > 1 ? ",\n    " : "\n    ";
      list += EntityJson(dxf, e.EntityType, e.Index);
    }
    list += dxf.Store().gSeqCount > 0 ? "\n  ]" : "]";
    line("entities", list, false);
  }
  out += "}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

void PrintText(DXF& dxf) {
  std::printf("file: %s\n", dxf.Store().gCurrentFile.c_str());
  std::printf("lines: %d\npolys: %d\ntexts: %d\ncircles: %d\nsolids: %d\npoints: %d\nattribs: %d\n",
              dxf.Store().gLineCount, dxf.Store().gPolyCount, dxf.Store().gTextCount, dxf.Store().gCircleCount, dxf.Store().gSolidCount,
              dxf.Store().gPointCount, dxf.Store().gAttribCount);
  std::printf("seq: %d\nblocks: %d\n", dxf.Store().gSeqCount, dxf.Store().gBlockCount);
  std::printf("layers: %d\n", dxf.Layers().Count());
  for (std::int32_t i = 1; i <= dxf.Layers().Count(); ++i) {
    const pictor::DXFLayer& l = dxf.Layers().Item(i);
    std::printf("  %3d  %-24s colour %06X  %-3s %s\n", i, l.LayerName.c_str(),
                static_cast<unsigned>(l.LayerColor), l.LayerOn != 0 ? "on" : "off",
                l.NewLayer != 0 ? "new" : "table");
  }
  std::printf("extents: left %s top %s right %s bottom %s (%s)\n", Num(dxf.Store().gExtents.Left).c_str(),
              Num(dxf.Store().gExtents.Top).c_str(), Num(dxf.Store().gExtents.Right).c_str(),
              Num(dxf.Store().gExtents.Bottom).c_str(),
              dxf.Store().gExtentsFromHeader != 0 ? "from the header" : "from the entities");
  std::printf("redlineTextHeight: %s\n", Num(dxf.RedlineTextHeight()).c_str());
  if (dxf.NewerEntities()) std::printf("hatches: %d\n", dxf.Store().gHatchCount);
  std::string skipped;
  for (const auto& [name, count] : dxf.Store().gSkipped) {
    skipped += (skipped.empty() ? "" : ", ") + name + " " + std::to_string(count);
  }
  std::printf("skipped (not drawn): %s\n", skipped.empty() ? "none" : skipped.c_str());
}

}  // namespace

int InfoCommand(int argc, char** argv) {
  const char* file = nullptr;
  bool json = false;
  bool entities = false;
  bool r12 = false;
  pictor_host::LoadBounds bounds;
  for (int i = 1; i < argc; ++i) {
    const pictor_host::BoundOption bound = pictor_host::TakeBoundOption(argc, argv, i, bounds, "info");
    if (bound == pictor_host::BoundOption::Bad) {
      return 2;
    } else if (bound == pictor_host::BoundOption::Taken) {
      continue;
    } else if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--r12") == 0) {
      r12 = true;
    } else if (std::strcmp(argv[i], "--entities") == 0) {
      entities = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintInfoHelp();
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "pictor info: unknown option '%s'\n", argv[i]);
      return 2;
    } else if (file == nullptr) {
      file = argv[i];
    } else {
      std::fprintf(stderr, "pictor info: more than one FILE given\n");
      return 2;
    }
  }
  if (file == nullptr) {
    std::fprintf(stderr, "pictor info: no FILE given (pictor info --help)\n");
    return 2;
  }
  if (entities && !json) {
    json = true;  // the entity list exists only in the JSON form
  }
  // Message boxes of the load (a polyline without vertices) go to standard error.
  DXF dxf;
  dxf.NewerEntities(!r12);
  bounds.ApplyTo(dxf);
  dxf.filename(file);
  try {
    dxf.Regen(pictor::dxfMergeNew);
  } catch (const vb::Error& e) {
    ReportFileError(file, e.description());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pictor info: %s\n", e.what());
    return 1;
  }
  if (json) {
    PrintJson(dxf, entities);
  } else {
    PrintText(dxf);
  }
  return 0;
}
