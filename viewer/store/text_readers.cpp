// DXFText (TEXT and MTEXT) and DXFAttrib: insertion point by justification, "%%" control
// codes, the style's Windows font and the rotation of fitted texts.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "viewer/store/drawing_store.h"

#include "viewer/control/layers.h"
#include "viewer/store/conversions.h"
#include "viewer/store/mtext_format.h"
#include "viewer/store/true_colour.h"

namespace pictor {

namespace {

constexpr double kPi = 3.14159;  // the readers' own value of pi, kept for the same rotations

// Insertion point of a TEXT or ATTRIB by its horizontal justification (group 72).
void PlaceByJustification(const DrawingStore& dxf, std::int32_t align, float& X, float& Y) {
  switch (align) {
    case 0: case 3: case 5:
      X = SngVal(dxf.gGroupValue[10]);
      Y = SngVal(dxf.gGroupValue[20]);
      break;
    case 1: case 2: case 4:
      X = SngVal(dxf.gGroupValue[11]);
      Y = SngVal(dxf.gGroupValue[21]);
      break;
    default:
      X = 0;
      Y = 0;
  }
}

// Rotation of a fitted text: the direction from the insertion point to the second point,
// quadrant-correct (a text fitted from right to left is not turned half a turn).
void FitRotation(const DrawingStore& dxf, std::int32_t align, float X, float Y, float& rotation) {
  if (align != 5) {
    return;
  }
  const float g11 = SngVal(dxf.gGroupValue[11]);
  const float g21 = SngVal(dxf.gGroupValue[21]);
  if (g11 == 0 || g21 == 0) {
    return;
  }
  const float dx = g11 - X;
  const float dy = g21 - Y;
  if (dx != 0) {
    rotation = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / kPi);
  }
}

// MTEXT attachment point (group 71) to the horizontal alignment 0, 1 or 2.
std::int32_t MTextAlign(std::int32_t attachment) {
  switch (attachment) {
    case 2: case 5: case 8: return 1;
    case 3: case 6: case 9: return 2;
    default: return 0;
  }
}

// The vertical part of an MTEXT attachment point: the top row (1 to 3, and an MTEXT without
// group 71, which is top left) hangs the first line's top on the point, the middle row (4 to
// 6) its middle, the bottom row (7 to 9) its baseline. The stored point is on the baseline, as
// for every text: down by the height, half of it or nothing, along the text's rotation.
void MoveToBaseline(std::int32_t attachment, TextRec& r) {
  double drop = r.Height;
  if (attachment >= 4 && attachment <= 6) {
    drop = r.Height / 2.0;
  } else if (attachment >= 7 && attachment <= 9) {
    drop = 0;
  }
  if (drop == 0) {
    return;
  }
  const double a = static_cast<double>(r.Rotation) * std::numbers::pi / 180.0;
  r.X = static_cast<float>(r.X + drop * std::sin(a));
  r.Y = static_cast<float>(r.Y - drop * std::cos(a));
}

}  // namespace

void DrawingStore::FontForStyle(std::string& style, float& scalar) const {
  std::string s(TrimBlanks(style));
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (s == "ROMANC" || s == "ROMAND" || s == "SIMPLEX" || s == "DUPLEX" || s == "COMPLEX" ||
      s == "GOTHICE" || s == "ROMANS" || s == "ROMANT" || s == "TITLE") {
    style = host_.PropFontName();
    scalar = host_.PropFontScalar();
  } else {
    style = host_.MonoFontName();
    scalar = host_.MonoFontScalar();
  }
}

bool DrawingStore::DXFText(bool isMText) {
  try {
    LoadEntity();
    TextRec r;
    r.LayerID = SetLayerID(gGroupValue[8]);
    r.Color = ColourOf(r.LayerID);
    if (isMText) {
      // An MTEXT hangs on groups 10/20; its alignment comes from the attachment point.
      r.HorzAlign = MTextAlign(LngVal(gGroupValue[71]));
      r.X = SngVal(gGroupValue[10]);
      r.Y = SngVal(gGroupValue[20]);
    } else {
      r.HorzAlign = LngVal(gGroupValue[72]);
      PlaceByJustification(*this, r.HorzAlign, r.X, r.Y);
    }
    r.Height = SngVal(gGroupValue[40]);
    if (host_.RedlineTextHeight() < r.Height) {
      host_.RedlineTextHeight(r.Height);
    }
    std::string text;
    if (isMText) {
      text = gGroupValue.Chunks3();  // continuation chunks in file order, then group 1
      text += gGroupValue[1];
    } else if (!gGroupValue[3].empty()) {
      text = gGroupValue[2];
    } else {
      text = gGroupValue[1];
    }
    // Newer drawings: the text as UTF-8 with its escapes (and an MTEXT's formatting) read,
    // one line per paragraph.
    std::vector<std::string> lines;
    if (gNewerEntities) {
      const std::string utf8 = DrawingTextToUtf8(text, gUtf8Texts);
      if (isMText) {
        lines = MTextLines(utf8);
      } else {
        lines.push_back(ExpandUnicodeEscapes(utf8));
      }
    } else {
      lines.push_back(std::move(text));
    }
    std::int32_t underline = kFalse;
    for (std::string& line : lines) {
      for (std::size_t p = line.find("%%"); p != std::string::npos; p = line.find("%%")) {
        if (p + 2 >= line.size()) {
          line.erase(p, 2);  // a lone "%%" at the end: dropped
          continue;
        }
        const char c = line[p + 2];
        if (c == 'u' || c == 'U') {
          underline = kTrue;
          line.erase(p, 3);
        } else {
          const std::string code = ControlCodeChar(c);
          line.replace(p, 3, gNewerEntities ? Cp1252ToUtf8Text(code) : code);
        }
      }
      ReplaceQuotes(line);
    }
    r.Underline = underline;
    std::string font = gGroupValue[7];
    FontForStyle(font, r.FontScalar);
    r.FontName = TrimBlanks(font);
    if (isMText) {
      if (!gGroupValue[11].empty() || !gGroupValue[21].empty()) {
        const double dx = SngVal(gGroupValue[11]);
        const double dy = SngVal(gGroupValue[21]);
        r.Rotation = static_cast<float>(std::atan2(dy, dx) * 180.0 / kPi);
      } else {
        r.Rotation = SngVal(gGroupValue[50]);  // degrees, as for TEXT
      }
      MoveToBaseline(LngVal(gGroupValue[71]), r);
    } else {
      r.Rotation = SngVal(gGroupValue[50]);
      FitRotation(*this, r.HorzAlign, r.X, r.Y, r.Rotation);
      TextToWorld(r.X, r.Y, r.Rotation);
    }
    // Lines after the first go down the page by the MTEXT line spacing (5/3 of the height
    // times the spacing factor); a middle or bottom attachment moves the block up.
    const float X0 = r.X, Y0 = r.Y;
    double stepX = 0, stepY = 0;
    if (lines.size() > 1) {
      const std::string& f44 = gGroupValue[44];
      const double factor = f44.empty() ? 1.0 : vb::Val(f44);
      const double spacing = 5.0 / 3.0 * r.Height * (factor > 0 ? factor : 1.0);
      const double a = r.Rotation * 3.14159265358979323846 / 180.0;
      stepX = spacing * std::sin(a);
      stepY = -spacing * std::cos(a);
    }
    const std::int32_t attachment = LngVal(gGroupValue[71]);
    const double lift = attachment >= 7 ? 1.0 : attachment >= 4 ? 0.5 : 0.0;
    const double back = lift * static_cast<double>(lines.size() - 1);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const double along = static_cast<double>(k) - back;
      r.X = static_cast<float>(X0 + along * stepX);
      r.Y = static_cast<float>(Y0 + along * stepY);
      if (gInBlock) {
        const BlockRec& b = gBlocks[gBlockCount];
        WriteSpoolText(gBlockFile, r.X - b.BaseX, r.Y - b.BaseY, SpoolTextOf(lines[k]), r);
        continue;
      }
      if (gNewerEntities) {
        KeepText(lines[k], r);
      } else {
        r.Text = lines[k];
      }
      r.Redline = kFalse;
      if (!AppendText(r, Growth::Reading)) {
        return false;
      }
      GrowExtents(r.X, r.Y, r.X, r.Y);
    }
    return true;
  } catch (...) {
    Fail("DXFText ");
  }
}

bool DrawingStore::DXFAttrib() {
  try {
    LoadEntity();
    if (LngVal(gGroupValue[70]) != 0) {
      return true;  // invisible, constant, verify and preset attributes are not shown
    }
    AttribRec r;
    r.LayerID = gInsertLayer;
    if (gNewerEntities && !gTrueColour.empty() &&
        TrueColourWins(LngVal(gTrueColour), IntVal(gGroupValue[62]))) {
      r.Color = TrueColourToRgb(LngVal(gTrueColour));
    } else if (!gGroupValue[62].empty()) {
      r.Color = AciToRgb(IntVal(gGroupValue[62]));
    } else if (const DXFLayer* layer = Layers().Find(gInsertLayer)) {
      r.Color = layer->LayerColor;
    } else {
      r.Color = 0;  // before the first INSERT there is no layer to take the colour from
    }
    r.HorzAlign = LngVal(gGroupValue[72]);
    PlaceByJustification(*this, r.HorzAlign, r.X, r.Y);
    r.Height = SngVal(gGroupValue[40]);
    std::string font = gGroupValue[7];
    FontForStyle(font, r.FontScalar);
    r.FontName = TrimBlanks(font);
    if (gNewerEntities) {
      // The attribute's text in the store's code page (UTF-8 of newer files, "\U+" escapes).
      std::string cp;
      Utf8ToCp1252(ExpandUnicodeEscapes(DrawingTextToUtf8(gGroupValue[1], gUtf8Texts)), cp);
      r.Text = cp;
    } else {
      r.Text = gGroupValue[1];
    }
    r.Rotation = SngVal(gGroupValue[50]);
    FitRotation(*this, r.HorzAlign, r.X, r.Y, r.Rotation);
    TextToWorld(r.X, r.Y, r.Rotation);
    r.BlockNo = gBlockCount;
    if (!AppendAttrib(r)) {
      return false;
    }
    GrowExtents(r.X, r.Y, r.X, r.Y);
    return true;
  } catch (...) {
    Fail("");
  }
}

}  // namespace pictor
