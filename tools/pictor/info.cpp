// pictor info: loads a drawing through Regen and reports what the store holds.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/activex/host.h"
#include "platform/gdi/gdi.h"
#include "tools/pictor/commands.h"
#include "tools/pictor/load_bounds.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

using pictor::DXF;

// Loads one drawing with the control and prints what its store holds, as plain text or as one JSON
// object. The command reads its options, sets the control up, runs Regen and only then hands the
// loaded control to one of the two printers. Both printers read the same store; the JSON one
// builds its objects through a small chaining class whose setters convert texts to UTF-8 and
// floats to short decimals. Standard output stays empty when the load throws, because nothing is
// printed there before Regen returns.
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

using Json = nlohmann::ordered_json;

// Length of a valid UTF-8 sequence at S (0 when the bytes there are not one).
std::size_t Utf8Length(std::string_view s) {
  // Reads the first byte at once, so the text must not be empty. Continuation bytes (0x80 to
  // 0xBF), 0xC0, 0xC1 and bytes above 0xF4 cannot start a sequence and give 0.
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF) n = 3;
  else if (b0 >= 0xF0 && b0 <= 0xF4) n = 4;
  else return 0;
  // A sequence cut off by the end of the text is refused here, before the loop would read past it.
  if (s.size() < n) return 0;
  // Each following byte must have the form 10xxxxxx: 0xC3 0xA9 gives 2, while 0xC3 0x41 gives 0.
  for (std::size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// A drawing text as UTF-8: valid UTF-8 sequences pass, other bytes are Windows-1252.
Json Text(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // ASCII takes the short way with length 1, so 0 can only mean a high byte that starts no
    // sequence. For a text ending in the single byte 0xE9, the lead asks for three bytes, one is
    // left, and the byte is converted as Windows-1252 to U+00E9.
    const std::size_t n = c < 0x80 ? 1 : Utf8Length(s.substr(i));
    if (n > 0) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    gdi::AppendUtf8(out, gdi::Cp1252CodePoint(c));
    // Only the one byte is used up, so the next one gets its own try as the start of a sequence.
    ++i;
  }
  return Json(std::move(out));
}

// A Single as the shortest decimal that reads back as it (null when it is not finite).
Json Number(float v) {
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(v)) return Json(nullptr);
  // Whole values print without a fraction, as they read.
  if (std::fabs(v) < 9.0e15f && std::trunc(v) == v) return Json(static_cast<std::int64_t>(v));
  // Going through text keeps the output short. The float nearest 0.1 widened directly to double
  // would print as 0.10000000149011612; to_chars writes "0.1", and strtod reads that back as the
  // double that prints as 0.1. to_chars adds no terminator, so one is set before strtod reads the
  // buffer.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  *r.ptr = '\0';
  return Json(std::strtod(buf, nullptr));
}

// The members of one JSON object, in the order given.
class Obj {
 public:
  // The typed setters all end in Set and return the object, so calls can be chained. Members
  // appear in the order of the calls; setting a name again replaces its value in its old place.
  Obj& F(const char* name, float v) { return Set(name, Number(v)); }
  Obj& L(const char* name, std::int32_t v) { return Set(name, Json(v)); }
  Obj& S(const char* name, std::string_view v) { return Set(name, Text(v)); }
  Obj& B(const char* name, bool v) { return Set(name, Json(v)); }
  Obj& Set(const char* name, Json value) {
    json_[name] = std::move(value);
    return *this;
  }
  // Moves the members out, so this is the last call on an object.
  Json Take() { return std::move(json_); }

 private:
  Json json_ = Json::object();
};

// The type picks the table and the row is used as its index without a check, so both must come
// from the same drawing-order entry. A type not handled below yields an object with just "type"
// and "row".
Json EntityJson(const DXF& dxf, std::int32_t type, std::int32_t row) {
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
      // A text that needs characters outside Windows-1252: its whole text.
      const auto& unicode = dxf.Store().gUnicodeTexts;
      // The field counts from 1, so 1 means unicode[0]. A value below 1 or past the end of the
      // list leaves the "Unicode" member out.
      if (r.Unicode >= 1 && static_cast<std::size_t>(r.Unicode) <= unicode.size()) {
        o.S("Unicode", unicode[static_cast<std::size_t>(r.Unicode - 1)]);
      }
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
      o.Set("RingSizes", Json(r.RingSizes)).L("LayerID", r.LayerID).L("Color", r.Color);
      break;
    }
    default:
      break;
  }
  return o.Take();
}

// The entity kinds the load skipped, with their counts.
Json SkippedJson(const DXF& dxf) {
  Json out = Json::object();
  // Keys must be UTF-8 just like values, so the name goes through Text and is then unwrapped to a
  // plain string.
  for (const auto& [name, count] : dxf.Store().gSkipped) out[Text(name).get<std::string>()] = count;
  return out;
}

// The JSON type keeps insertion order, so the order of these assignments is the order in the
// output.
void PrintJson(DXF& dxf, bool entities) {
  const pictor::DrawingStore& store = dxf.Store();
  Json out = Json::object();
  out["file"] = Text(store.gCurrentFile);
  out["lines"] = store.gLineCount;
  out["polys"] = store.gPolyCount;
  out["texts"] = store.gTextCount;
  out["circles"] = store.gCircleCount;
  out["solids"] = store.gSolidCount;
  out["points"] = store.gPointCount;
  out["attribs"] = store.gAttribCount;
  out["seq"] = store.gSeqCount;
  out["blocks"] = store.gBlockCount;
  // Left out under --r12, so a reader must expect the key to be absent there, not 0.
  if (dxf.NewerEntities()) out["hatches"] = store.gHatchCount;
  out["skipped"] = SkippedJson(dxf);
  Json layers = Json::array();
  // Layers are numbered from 1, and Count itself is the last valid number.
  for (std::int32_t i = 1; i <= dxf.Layers().Count(); ++i) {
    const pictor::DXFLayer& l = dxf.Layers().Item(i);
    layers.push_back(Obj().S("name", l.LayerName).L("color", l.LayerColor).B("on", l.LayerOn != 0)
                         .B("new", l.NewLayer != 0).Take());
  }
  out["layers"] = std::move(layers);
  out["extents"] = Obj().F("left", store.gExtents.Left).F("top", store.gExtents.Top)
                       .F("right", store.gExtents.Right).F("bottom", store.gExtents.Bottom)
                       .B("fromHeader", store.gExtentsFromHeader != 0).Take();
  out["redlineTextHeight"] = Number(dxf.RedlineTextHeight());
  if (entities) {
    Json list = Json::array();
    // The drawing-order table is read from 1 to gSeqCount; slot 0 is not used here.
    for (std::int32_t i = 1; i <= store.gSeqCount; ++i) {
      const pictor::SeqEntry& e = store.gSeqArray[i];
      list.push_back(EntityJson(dxf, e.EntityType, e.Index));
    }
    out["entities"] = std::move(list);
  }
  const std::string text = out.dump(2) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// A colour as the RRGGBB that --back-color takes (the control keeps red in the low byte).
unsigned Rrggbb(std::int32_t colour) {
  // Swaps the outer two bytes, keeps the middle one and drops the top byte. 0x112233 gives
  // 0x330000, 0x2200 and 0x11, together 0x332211.
  const auto c = static_cast<unsigned>(colour);
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Names go out here as the bytes the store holds, without the UTF-8 conversion of the JSON form.
void PrintText(DXF& dxf) {
  std::printf("file: %s\n", dxf.Store().gCurrentFile.c_str());
  std::printf("lines: %d\npolys: %d\ntexts: %d\ncircles: %d\nsolids: %d\npoints: %d\nattribs: %d\n",
              dxf.Store().gLineCount, dxf.Store().gPolyCount, dxf.Store().gTextCount, dxf.Store().gCircleCount, dxf.Store().gSolidCount,
              dxf.Store().gPointCount, dxf.Store().gAttribCount);
  std::printf("seq: %d\nblocks: %d\n", dxf.Store().gSeqCount, dxf.Store().gBlockCount);
  std::printf("layers: %d\n", dxf.Layers().Count());
  for (std::int32_t i = 1; i <= dxf.Layers().Count(); ++i) {
    const pictor::DXFLayer& l = dxf.Layers().Item(i);
    // The width of 24 is a minimum counted in bytes: a longer layer name is printed whole and
    // pushes the columns after it to the right.
    std::printf("  %3d  %-24s colour %06X  %-3s %s\n", i, l.LayerName.c_str(),
                Rrggbb(l.LayerColor), l.LayerOn != 0 ? "on" : "off",
                l.NewLayer != 0 ? "new" : "table");
  }
  // The temporary strings live until the printf call ends, so their c_str pointers hold. An extent
  // that is not finite prints as null.
  std::printf("extents: left %s top %s right %s bottom %s (%s)\n", Number(dxf.Store().gExtents.Left).dump().c_str(),
              Number(dxf.Store().gExtents.Top).dump().c_str(), Number(dxf.Store().gExtents.Right).dump().c_str(),
              Number(dxf.Store().gExtents.Bottom).dump().c_str(),
              dxf.Store().gExtentsFromHeader != 0 ? "from the header" : "from the entities");
  std::printf("redlineTextHeight: %s\n", Number(dxf.RedlineTextHeight()).dump().c_str());
  if (dxf.NewerEntities()) std::printf("hatches: %d\n", dxf.Store().gHatchCount);
  std::string skipped;
  for (const auto& [name, count] : dxf.Store().gSkipped) {
    // The separator goes before every entry but the first, so counts of 2 for A and 5 for B read
    // "A 2, B 5".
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
    // Tried first because it may advance i over the option's value. With "--max-entities 500
    // a.dxf", i moves from 1 to 2, and the loop step then lands on the file name. On Bad the
    // message is already printed.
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
      // A lone "-" does not come here; it is taken as a file name.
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
  // These settings have to be in place before Regen, which does the loading. Bounds not given on
  // the command line leave the control's own limits alone.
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
