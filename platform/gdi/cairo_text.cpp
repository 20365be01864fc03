// Fonts and text for the Cairo back ends (see cairo_text.h).
#include "platform/gdi/cairo_text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <map>
#include <string>

namespace gdi {

char32_t Cp1252CodePoint(unsigned char byte) {
  // Code points of the bytes 0x80 to 0x9F; 0xFFFD for the five the code page leaves undefined.
  static constexpr char32_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

unsigned char Cp1252ByteOf(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (unsigned b = 0x80; b < 0xA0; ++b) {
    if (Cp1252CodePoint(static_cast<unsigned char>(b)) == cp && cp != 0xFFFD) return static_cast<unsigned char>(b);
  }
  return 0;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    AppendUtf8(out, Cp1252CodePoint(static_cast<unsigned char>(ch)));
  }
  return out;
}

namespace detail {
namespace {

struct Face {
  cairo_font_face_t* face = nullptr;
  double cellPerEm = 1.0;  // (ascent + descent) / em of the face
  double ascentPerEm = 0.8;
};

std::map<std::string, Face>& Faces() {
  static std::map<std::string, Face> faces;
  return faces;
}

// At exit of a sanitizer build: the faces, Cairo's font caches and fontconfig's configuration
// are given back, so that the leak checker sees only what the program itself forgot. Only
// there: Cairo asserts when its caches are reset while any of its objects is still alive,
// which a host may well allow itself at exit.
void ReleaseFonts() {
  for (auto& [key, face] : Faces()) cairo_font_face_destroy(face.face);
  Faces().clear();
  cairo_debug_reset_static_data();
  FcFini();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReleaseFontsAtExit = true;
#else
constexpr bool kReleaseFontsAtExit = false;
#endif

// One face per name and weight class, made once: a fontconfig match per text is the slowest
// part of text output otherwise.
const Face& FaceFor(const LOGFONT& font) {
  auto& faces = Faces();
  if (kReleaseFontsAtExit && faces.empty()) {
    static const bool registered = (std::atexit(ReleaseFonts), true);
    (void)registered;
  }
  bool bold = font.weight >= 600;
  std::string key = font.faceName + (bold ? "\x01" : "\x02") + (font.italic ? "i" : "r");
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  Face f;
  f.face = cairo_toy_font_face_create(font.faceName.empty() ? "Arial" : font.faceName.c_str(),
                                      font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                      bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t unit, identity;
  cairo_matrix_init_scale(&unit, 1.0, 1.0);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(f.face, &unit, &identity, options);
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(scaled, &extents);
  if (extents.ascent + extents.descent > 0) {
    f.cellPerEm = extents.ascent + extents.descent;
    f.ascentPerEm = extents.ascent;
  }
  cairo_scaled_font_destroy(scaled);
  cairo_font_options_destroy(options);
  return faces.emplace(key, f).first->second;
}

}  // namespace

double EmSize(const LOGFONT& font) {
  if (font.height < 0) return -static_cast<double>(font.height);
  const Face& f = FaceFor(font);
  double cell = font.height == 0 ? 16.0 : static_cast<double>(font.height);
  return cell / f.cellPerEm;
}

void SetCairoFont(cairo_t* cr, const LOGFONT& font, bool antialias) {
  const Face& f = FaceFor(font);
  cairo_set_font_face(cr, f.face);
  cairo_set_font_size(cr, EmSize(font));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void MeasureText(cairo_t* cr, const LOGFONT& font, std::string_view text, double* width,
                 double* height) {
  // Advance widths per byte of a face at one em size, measured once: the drawing pass
  // measures every text before its visibility test, mostly in the picture box's one font.
  // The width of a text is the sum of its characters' advances, as GetTextExtentPoint32
  // counts it (no kerning).
  struct Advances {
    std::array<double, 256> width;
    std::array<bool, 256> known{};
  };
  static std::map<std::string, Advances> cache;
  const Face& f = FaceFor(font);
  const double em = EmSize(font);
  std::string key = font.faceName;
  key.push_back(font.weight >= 600 ? 'b' : 'r');
  key.push_back(font.italic ? 'i' : 'n');
  key.append(reinterpret_cast<const char*>(&em), sizeof em);
  if (cache.size() > 256) cache.clear();
  Advances& adv = cache[key];
  bool fontSet = false;
  double w = 0;
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    if (!adv.known[b]) {
      if (!fontSet) {
        SetCairoFont(cr, font, false);
        fontSet = true;
      }
      std::string utf8 = Cp1252ToUtf8(std::string_view(&ch, 1));
      cairo_text_extents_t te;
      cairo_text_extents(cr, utf8.c_str(), &te);
      adv.width[b] = te.x_advance;
      adv.known[b] = true;
    }
    w += adv.width[b];
  }
  *width = w;
  *height = em * f.cellPerEm;
}

void ShowText(cairo_t* cr, const LOGFONT& font, unsigned align, double x, double y,
              std::string_view text, bool antialias) {
  if (text.empty()) return;
  ShowTextUtf8(cr, font, align, x, y, Cp1252ToUtf8(text), antialias);
}

void ShowTextUtf8(cairo_t* cr, const LOGFONT& font, unsigned align, double x, double y,
                  const std::string& utf8, bool antialias) {
  if (utf8.empty()) return;
  SetCairoFont(cr, font, antialias);
  const Face& f = FaceFor(font);
  double em = EmSize(font);
  cairo_text_extents_t te;
  cairo_text_extents(cr, utf8.c_str(), &te);
  double dx = 0;
  if ((align & TA_CENTER) == TA_CENTER) dx = -te.x_advance / 2;
  else if (align & TA_RIGHT) dx = -te.x_advance;
  double dy = 0;  // offset from the reference point down to the baseline
  if ((align & TA_BASELINE) == TA_BASELINE) dy = 0;
  else if (align & TA_BOTTOM) dy = -(f.cellPerEm - f.ascentPerEm) * em;
  else dy = f.ascentPerEm * em;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  if (font.escapement != 0) cairo_rotate(cr, -font.escapement * std::numbers::pi / 1800.0);
  cairo_move_to(cr, dx, dy);
  cairo_show_text(cr, utf8.c_str());
  cairo_restore(cr);
}

}  // namespace detail
}  // namespace gdi
