// Text search and replacement: Find's per-instance state, whole-text matching, trimming, the
// pan onto a found text, and DXFReplaceText.
#include "tests/viewer/viewer_util.h"
#include "viewer/control/control_view.h"
#include "viewer/store/drawing_store.h"

namespace {

using namespace viewer_test;
using pictor::DXF;

// Group 8 is the layer, 10 and 20 the insertion point, 40 the height and 1 the text itself.
std::string Text(const std::string& layer, const std::string& x, const std::string& y, const std::string& text) {
  return Pairs({{0, "TEXT"}, {8, layer}, {10, x}, {20, y}, {40, "1"}, {1, text}});
}

// Three texts A, B, A on layers 1, 1, 2 and extents (0,0)-(400,300) on 800 x 600 pixels.
std::string Texts(const std::string& more = "") {
  // 400 x 300 units have the same proportions as 800 x 600 pixels, so the whole drawing fits at 2
  // pixels per unit.
  const std::string header = Section("HEADER", Pairs({{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                                                     {9, "$EXTMAX"}, {10, "400"}, {20, "300"}, {30, "0"}}));
  // Extra entities follow the three fixed ones, so their rows start at 4.
  return Drawing(Text("ONE", "10", "20", "A") + Text("ONE", "30", "40", "B") + Text("TWO", "350", "250", "A") + more,
                 header + LayerTable(Layer("ONE", 1) + Layer("TWO", 2)));
}

// The control is declared last and so destroyed first, while the scratch folder and the message
// recorder still exist.
struct Loaded {
  activex::MessageBoxRecorder boxes;
  Scratch scratch;
  DXF dxf;
  explicit Loaded(const std::string& text = Texts()) {
    dxf.Resize(800, 600);
    Load(dxf, scratch, text);
  }
  // Takes the text by value because the control's Find changes its argument; tests can then pass
  // literals.
  std::int32_t Find(std::string text, std::int16_t layer, bool pan = false) { return dxf.Find(text, layer, pan); }
};

TEST(Find, AllLayersWrapsAfterTheLastText) {
  Loaded l;
  ASSERT_EQ(l.dxf.Store().gTexts[3].LayerID, 2);
  EXPECT_EQ(l.Find("a", 0), 1);
  EXPECT_EQ(l.Find("a", 0), 3);
  // Row 3 was the last text, so the next search begins again at row 1.
  EXPECT_EQ(l.Find("a", 0), 1);
  EXPECT_EQ(l.Find("b", 0), 2);  // a new text alone does not restart the search
  EXPECT_EQ(l.Find("a", 0), 3);
  EXPECT_EQ(l.Find("c", 0), 0);
  // The failed search for c also sends the next one back to the start.
  EXPECT_EQ(l.Find("a", 0), 1);
}

TEST(Find, ALayerChangeRestartsTheSearch) {
  Loaded l;
  EXPECT_EQ(l.Find("a", 0), 1);
  EXPECT_EQ(l.Find("a", 2), 3);  // layer 2 searched from the start
  Loaded m;
  m.Find("a", 0);
  EXPECT_EQ(m.Find("a", 0), 3);
  EXPECT_EQ(m.Find("a", 1), 1);  // from row 1 again, because the layer changed
  // The search goes on from row 2. The only other A is on layer 2, so nothing is left to find.
  EXPECT_EQ(m.Find("a", 1), 0);
}

TEST(Find, UpperCasesTheCallersTextAndMatchesWholeTrimmedTexts) {
  Loaded l(Texts(Text("ONE", "0", "0", "  Ab ") + Text("ONE", "0", "0", "ABC")));
  std::string search = "ab";
  EXPECT_EQ(l.dxf.Find(search, 0), 4);
  EXPECT_EQ(search, "AB");
  EXPECT_EQ(l.dxf.Store().gTexts[4].Text.trimmed(), "Ab");  // stored without the blanks
  // Texts are held at a fixed width of 100 characters padded with blanks, so comparisons need the
  // trimmed form.
  EXPECT_EQ(l.dxf.Store().gTexts[4].Text.view().size(), 100u);
  // Continues at row 5, which holds ABC, and ends there with 0; the same call does not go round to
  // row 4 again.
  EXPECT_EQ(l.Find("ab", 0), 0);  // ABC is not AB
}

TEST(Find, PanCentresTheTextAndZoomPreviousGoesBack) {
  Loaded l;
  l.dxf.ZoomFunction(pictor::dxfWindow);
  // 400 x 300 pixels from the top left corner are 200 x 150 units, and y grows upwards in the
  // drawing, so the window hangs down from y = 300.
  l.dxf.ZoomInitiate(0, 0);
  l.dxf.ZoomFeedback(400, 300);
  l.dxf.ZoomEnd();  // the window (0,150)-(200,300)
  pictor::ZoomRect before;
  l.dxf.GetCurrentZoom(before.Left, before.Top, before.Right, before.Bottom);
  EXPECT_EQ(l.Find("a", 2, true), 3);
  pictor::ZoomRect z;
  l.dxf.GetCurrentZoom(z.Left, z.Top, z.Right, z.Bottom);
  EXPECT_FLOAT_EQ(z.Right - z.Left, before.Right - before.Left);
  EXPECT_FLOAT_EQ(z.Top - z.Bottom, before.Top - before.Bottom);
  // With its size kept, the view becomes (250,175)-(450,325). It may reach past the drawing's
  // extents, as it is not pushed back inside them.
  EXPECT_FLOAT_EQ((z.Left + z.Right) / 2, 350);
  EXPECT_FLOAT_EQ((z.Top + z.Bottom) / 2, 250);
  l.dxf.ZoomPrevious();
  l.dxf.GetCurrentZoom(z.Left, z.Top, z.Right, z.Bottom);
  EXPECT_FLOAT_EQ(z.Left, before.Left);
  EXPECT_FLOAT_EQ(z.Bottom, before.Bottom);
  // Without Pan the view stays.
  EXPECT_EQ(l.Find("b", 0), 2);
  pictor::ZoomRect same;
  l.dxf.GetCurrentZoom(same.Left, same.Top, same.Right, same.Bottom);
  EXPECT_FLOAT_EQ(same.Left, z.Left);
}

TEST(Find, ReplaceText) {
  Loaded l;
  const std::string longText(150, 'x');
  // Of the 150 characters the first 100 are kept, and the call still reports success.
  EXPECT_EQ(l.dxf.DXFReplaceText(2, longText), pictor::kTrue);
  EXPECT_EQ(l.dxf.Store().gTexts[2].Text.view(), std::string(100, 'x'));
  EXPECT_EQ(l.dxf.DXFReplaceText(1, "NEW"), pictor::kTrue);
  EXPECT_EQ(l.dxf.Store().gTexts[1].Text.view(), "NEW" + std::string(97, ' '));
  EXPECT_EQ(l.Find("new", 0), 1);
  // A row past the last text is refused with kFalse, while a negative row raises an error. Row 0
  // is accepted although loaded texts start at row 1.
  EXPECT_EQ(l.dxf.DXFReplaceText(4, "X"), pictor::kFalse);
  EXPECT_EQ(l.dxf.DXFReplaceText(0, "ROW ZERO"), pictor::kTrue);
  EXPECT_EQ(ErrorOf([&] { l.dxf.DXFReplaceText(-1, "X"); }), "Subscript out of range\n ->  DXFReplaceText.");
}

}  // namespace
