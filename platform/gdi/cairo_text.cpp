// Fonts and text for the Cairo back ends (see cairo_text.h). Texts are laid out by Pango on
// Cairo, with fonts found through fontconfig, so a character the chosen font lacks comes from
// a fallback font.
#include "platform/gdi/cairo_text.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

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
  PangoFontDescription* desc = nullptr;  // family, weight and style; the size is set per use
  double cellPerEm = 1.0;                // (ascent + descent) / em of the face
  double ascentPerEm = 0.8;
};

std::map<std::string, Face>& Faces() {
  static std::map<std::string, Face> faces;
  return faces;
}

// The one layout texts are measured and drawn with, and its context on the default font map:
// unhinted metrics and unrounded glyph positions, so advances scale with the em size as the
// metrics of the face say.
struct Layout {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
};

cairo_font_options_t* TextOptions(bool antialias) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  return options;
}

void SetAntialias(PangoContext* context, bool antialias) {
  cairo_font_options_t* options = TextOptions(antialias);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

Layout& TheLayout() {
  static Layout l;
  if (l.context == nullptr) {
    l.fontMap = pango_cairo_font_map_new();
    l.context = pango_font_map_create_context(l.fontMap);
    pango_context_set_round_glyph_positions(l.context, FALSE);
    SetAntialias(l.context, true);
    l.layout = pango_layout_new(l.context);
  }
  return l;
}

// At exit of a sanitizer build: the layout, the faces and the font map are given back, so that
// the leak checker sees only what the program itself forgot. Cairo's and fontconfig's static
// caches stay: fontconfig cannot be reset while the configuration the font map loaded on its
// own thread is referenced (platform/gdi/lsan.supp names what that leaves).
void ReleaseFonts() {
  Layout& l = TheLayout();
  PangoFontMap* fontMap = l.fontMap;
  g_object_unref(l.layout);
  g_object_unref(l.context);
  l = Layout{};
  for (auto& [key, face] : Faces()) pango_font_description_free(face.desc);
  Faces().clear();
  pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(fontMap));
  g_object_unref(fontMap);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReleaseFontsAtExit = true;
#else
constexpr bool kReleaseFontsAtExit = false;
#endif

// One face per name, weight class and slant, its metrics measured once: a font lookup per
// text is the slowest part of text output otherwise.
const Face& FaceFor(const LOGFONT& font) {
  auto& faces = Faces();
  if (kReleaseFontsAtExit && faces.empty()) {
    static const bool registered = (std::atexit(ReleaseFonts), true);
    (void)registered;
  }
  const bool bold = font.weight >= 600;
  std::string key = font.faceName + (bold ? "\x01" : "\x02") + (font.italic ? "i" : "r");
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  Face f;
  f.desc = pango_font_description_new();
  pango_font_description_set_family(f.desc, font.faceName.empty() ? "Arial" : font.faceName.c_str());
  pango_font_description_set_weight(f.desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(f.desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // The metrics of the face the name resolves to, at an em of 1000 pixels.
  constexpr double kProbeEm = 1000.0;
  PangoFontDescription* probe = pango_font_description_copy(f.desc);
  pango_font_description_set_absolute_size(probe, kProbeEm * PANGO_SCALE);
  if (PangoFont* loaded = pango_context_load_font(TheLayout().context, probe)) {
    if (cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(loaded))) {
      cairo_font_extents_t extents;
      cairo_scaled_font_extents(scaled, &extents);
      if (extents.ascent + extents.descent > 0) {
        f.cellPerEm = (extents.ascent + extents.descent) / kProbeEm;
        f.ascentPerEm = extents.ascent / kProbeEm;
      }
    }
    g_object_unref(loaded);
  }
  pango_font_description_free(probe);
  return faces.emplace(key, f).first->second;
}

// Sets TEXT (UTF-8) in FACE at EM pixels into the layout; its logical width in pixels.
double SetLayoutText(PangoLayout* layout, const Face& face, double em, std::string_view utf8) {
  pango_font_description_set_absolute_size(face.desc, em * PANGO_SCALE);
  pango_layout_set_font_description(layout, face.desc);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

}  // namespace

double EmSize(const LOGFONT& font) {
  if (font.height < 0) return -static_cast<double>(font.height);
  const Face& f = FaceFor(font);
  double cell = font.height == 0 ? 16.0 : static_cast<double>(font.height);
  return cell / f.cellPerEm;
}

void SetCairoFont(cairo_t* cr, const LOGFONT& font, bool antialias) {
  // For callers that draw with Cairo's own text calls: the face the name resolves to.
  const Face& f = FaceFor(font);
  cairo_select_font_face(cr, pango_font_description_get_family(f.desc),
                         font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, EmSize(font));
  cairo_font_options_t* options = TextOptions(antialias);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void MeasureText(cairo_t* cr, const LOGFONT& font, std::string_view text, double* width,
                 double* height) {
  (void)cr;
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
  double w = 0;
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    if (!adv.known[b]) {
      Layout& l = TheLayout();
      const std::string utf8 = Cp1252ToUtf8(std::string_view(&ch, 1));
      adv.width[b] = SetLayoutText(l.layout, f, em, utf8);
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
  const Face& f = FaceFor(font);
  const double em = EmSize(font);
  Layout& l = TheLayout();
  cairo_save(cr);
  cairo_translate(cr, x, y);
  if (font.escapement != 0) cairo_rotate(cr, -font.escapement * std::numbers::pi / 1800.0);
  // The layout follows this context's transformation and the surface's options, antialiasing
  // as asked; it is handed back to measuring in the default options afterwards.
  pango_cairo_update_context(cr, l.context);
  SetAntialias(l.context, antialias);
  pango_layout_context_changed(l.layout);
  const double advance = SetLayoutText(l.layout, f, em, utf8);
  double dx = 0;
  if ((align & TA_CENTER) == TA_CENTER) dx = -advance / 2;
  else if (align & TA_RIGHT) dx = -advance;
  double dy = 0;  // offset from the reference point down to the baseline
  if ((align & TA_BASELINE) == TA_BASELINE) dy = 0;
  else if (align & TA_BOTTOM) dy = -(f.cellPerEm - f.ascentPerEm) * em;
  else dy = f.ascentPerEm * em;
  // Pango places a layout by its top left corner; its first line's baseline lies below it.
  const double baseline = static_cast<double>(pango_layout_get_baseline(l.layout)) / PANGO_SCALE;
  cairo_move_to(cr, dx, dy - baseline);
  pango_cairo_show_layout(cr, l.layout);
  cairo_restore(cr);
  pango_context_set_matrix(l.context, nullptr);
  SetAntialias(l.context, true);
  pango_layout_context_changed(l.layout);
}

}  // namespace detail
}  // namespace gdi
