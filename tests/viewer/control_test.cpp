// The control shell: defaults, setters and their notifications, persistence, redraw methods,
// the layer collection and the error convention.
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;
using pictor::DXF;

TEST(ControlShell, NewInstanceDefaults) {
  // A fresh control has not read a bag or loaded a drawing, so every value below comes from the
  // constructor alone.
  DXF dxf;
  EXPECT_EQ(dxf.ZoomFunction(), pictor::dxfDrillDown);
  EXPECT_EQ(dxf.OnTheSpotZoomPctLeft(), 200);
  EXPECT_EQ(dxf.OnTheSpotZoomPctRight(), 50);
  EXPECT_EQ(dxf.PropFontName(), "Arial");
  EXPECT_EQ(dxf.MonoFontName(), "Courier New");
  EXPECT_EQ(dxf.PropFontScalar(), 1);
  EXPECT_EQ(dxf.MonoFontScalar(), 1);
  EXPECT_EQ(dxf.RedlineTextHeight(), 1);
  EXPECT_FALSE(dxf.Enabled());
  EXPECT_FALSE(dxf.PrintAllBlack());
  EXPECT_FALSE(dxf.NewerEntities());
  EXPECT_EQ(dxf.DisplayAttributes(), pictor::dxfAttribsOff);
  EXPECT_EQ(dxf.BackColor(), pictor::kSystemWindowBackground);
  EXPECT_EQ(dxf.filename(), "");
  EXPECT_EQ(dxf.TmpFileNamePath(), "");
  EXPECT_EQ(dxf.Layers().Count(), 0);
  EXPECT_EQ(dxf.MaxEntities(), 20000000);
  // The limit is 2^32 bytes, one more than an unsigned 32-bit number can hold, so the property and
  // the literal are both 64 bits wide.
  EXPECT_EQ(dxf.SpoolBudget(), std::int64_t{4294967296});
}

TEST(ControlShell, SettersNotifyUnderTheBagNames) {
  DXF dxf;
  activex::PropertyChangeRecorder changes;
  // The recorder collects names in the order of the calls. The expected list must follow the
  // setter order below, and a missing, doubled or extra notification fails the comparison.
  dxf.SetPropertyChangeSink(&changes);
  dxf.OnTheSpotZoomPctLeft(150);
  dxf.OnTheSpotZoomPctRight(25);
  dxf.BackColor(0xFFFFFF);
  dxf.ZoomFunction(pictor::dxfPan);
  // The method is filename, but the name announced is FileName. Hosts see the bag's spelling.
  dxf.filename("a.dxf");
  dxf.DisplayAttributes(pictor::dxfAttribsOn);
  dxf.RedlineTextHeight(3);
  dxf.Enabled(true);
  dxf.PropFontName("P");
  dxf.PropFontScalar(2);
  dxf.MonoFontName("M");
  dxf.MonoFontScalar(3);
  dxf.TmpFileNamePath("/tmp");
  dxf.PrintAllBlack(true);
  dxf.MaxEntities(10);
  dxf.SpoolBudget(100);
  dxf.NewerEntities(true);
  EXPECT_EQ(changes.names,
            (std::vector<std::string>{"OnTheSpotZoomPctLeft", "OnTheSpotZoomPctRight", "BackColor",
                                      "ZoomFunction", "FileName", "DisplayAttributes", "RedlineTextHeight",
                                      "Enabled", "PropFontName", "PropFontScalar", "MonoFontName",
                                      "MonoFontScalar", "TmpFileNamePath", "PrintAllBlack", "MaxEntities",
                                      "SpoolBudget", "NewerEntities"}));
  // The setter also passes the name to the store at once, without any load taking place.
  EXPECT_EQ(dxf.Store().gCurrentFile, "a.dxf");
}

TEST(ControlShell, TmpFileNamePathAlwaysEndsInASeparator) {
  // A trailing slash or backslash both count as a separator and are not doubled. Setting an empty
  // path gives "/", although an instance whose path was never set returns an empty string.
  const std::pair<std::string, std::string> rows[] = {
      {"/var/spool", "/var/spool/"}, {"/var/spool/", "/var/spool/"}, {"c:\\Temp\\", "c:\\Temp\\"},
      {"", "/"}};
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(in);
    DXF dxf;
    dxf.TmpFileNamePath(in);
    EXPECT_EQ(dxf.TmpFileNamePath(), out);
  }
}

// The route is control a, bag, text, second bag, control b. Each value must survive both the
// conversion to text and the parsing back, so a new persistent property needs a line on both
// sides.
TEST(ControlShell, PropertiesTravelThroughTheBag) {
  DXF a;
  a.OnTheSpotZoomPctLeft(300);
  a.ZoomFunction(pictor::dxfWindow);
  // The line break and the equals signs are deliberate: written raw, this name would split into a
  // second line that reads as the key Evil.
  a.filename("drawing=1\nEvil=2.dxf");
  a.DisplayAttributes(pictor::dxfAttribsOn);
  a.RedlineTextHeight(2.5f);
  a.Enabled(true);
  // The backslash has to come back as a single character, even though the text form must protect
  // line breaks inside values.
  a.MonoFontName("Mono\\Font");
  a.TmpFileNamePath("/srv/spool");
  a.PrintAllBlack(true);
  a.NewerEntities(true);
  a.BackColor(0x123456);
  a.MaxEntities(1234);
  // 5 x 2^32 is 21474836480, which would be cut to 0 in 32 bits.
  a.SpoolBudget(std::int64_t{5} << 32);  // beyond a Long
  activex::PropertyBag bag;
  a.WriteProperties(bag);
  EXPECT_FALSE(bag.Contains("PropFontName"));  // defaults are not written
  EXPECT_FALSE(bag.Contains("Evil"));
  const auto restored = activex::PropertyBag::FromText(bag.ToText());
  EXPECT_FALSE(restored.Contains("Evil"));  // a value cannot add a key
  DXF b;
  b.ReadProperties(restored);
  EXPECT_EQ(b.OnTheSpotZoomPctLeft(), 300);
  EXPECT_EQ(b.ZoomFunction(), pictor::dxfWindow);
  EXPECT_EQ(b.filename(), "drawing=1\nEvil=2.dxf");
  EXPECT_EQ(b.Store().gCurrentFile, b.filename());
  EXPECT_EQ(b.DisplayAttributes(), pictor::dxfAttribsOn);
  EXPECT_EQ(b.RedlineTextHeight(), 2.5f);
  EXPECT_TRUE(b.Enabled());
  EXPECT_EQ(b.MonoFontName(), "Mono\\Font");
  // This key was absent from the bag, so reading has to supply the default itself.
  EXPECT_EQ(b.PropFontName(), "Arial");
  // The slash was added by the setter on a, before the value was written; reading adds none.
  EXPECT_EQ(b.TmpFileNamePath(), "/srv/spool/");
  EXPECT_TRUE(b.PrintAllBlack());
  EXPECT_TRUE(b.NewerEntities());
  // True is stored as the Visual Basic number -1, not as 1 or a word.
  EXPECT_EQ(bag.Raw("NewerEntities"), "-1");  // under its own name
  EXPECT_EQ(b.BackColor(), 0x123456);
  EXPECT_EQ(b.MaxEntities(), 1234);
  EXPECT_EQ(b.SpoolBudget(), std::int64_t{5} << 32);

  // A value restored from the bag is used as stored (no separator appended).
  activex::PropertyBag raw =
      activex::PropertyBag::FromText("TmpFileNamePath=/srv/x\nAbout=7\nSpoolBudget=lots\n");
  DXF c;
  c.ReadProperties(raw);
  EXPECT_EQ(c.TmpFileNamePath(), "/srv/x");
  EXPECT_EQ(c.SpoolBudget(), std::int64_t{4294967296});  // not a number: the default
  activex::PropertyBag out;
  c.WriteProperties(out);
  EXPECT_EQ(out.Raw("About"), "7");  // carried unchanged
}

TEST(ControlShell, RefreshBeforeAnyDrawingAndClear) {
  DXF dxf;
  // Filled beforehand so that the check below proves Refresh empties the text on success.
  std::string error = "old";
  EXPECT_TRUE(dxf.Refresh(error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(dxf.DXFRefresh(), pictor::kFalse);  // an empty store draws nothing
  // No result to compare: the call passes if clearing a control that never held a drawing raises
  // nothing.
  dxf.Clear();
}

TEST(ControlShell, LoadedDrawingIsShown) {
  Scratch s;
  DXF dxf;
  Load(dxf, s, Drawing(Pairs({{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "1"}})));
  EXPECT_TRUE(dxf.View().gDrawingShown);
  EXPECT_EQ(dxf.giDXFComplete, pictor::kTrue);
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
}

TEST(LayerCollection, AddItemCountRemoveAndErrors) {
  pictor::DXFLayers layers;
  EXPECT_EQ(layers.Count(), 0);
  layers.Add(pictor::kTrue, 1, "A", pictor::kFalse, "ka");
  // Shares the name A with the first layer and has no key. Names need not be unique, and this
  // entry can be reached by position only.
  layers.Add(pictor::kTrue, 2, "A", pictor::kFalse);
  layers.Add(pictor::kFalse, 3, "B", pictor::kTrue, "kb");
  EXPECT_EQ(layers.Count(), 3);
  EXPECT_EQ(layers.Item("KA").LayerColor, 1);  // keys ignore case
  EXPECT_EQ(layers(2).LayerColor, 2);
  // Returns the error number, or 0 if nothing was raised, so one comparison covers both that the
  // call fails and how it fails.
  const auto number = [](auto&& f) {
    try {
      f();
    } catch (const vb::Error& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(number([&] { layers.Add(pictor::kTrue, 9, "C", pictor::kFalse, "kb"); }), vb::errDuplicateKey);
  // The refused Add must leave the collection as it was, without a keyless leftover.
  EXPECT_EQ(layers.Count(), 3);
  // Positions run from 1 to Count, so with three layers 0 and 4 are the nearest bad values. An
  // unknown key gives a different error from a bad position.
  EXPECT_EQ(number([&] { layers.Item(0); }), vb::errSubscriptOutOfRange);
  EXPECT_EQ(number([&] { layers.Item(4); }), vb::errSubscriptOutOfRange);
  EXPECT_EQ(number([&] { layers.Item("nope"); }), vb::errInvalidProcedureCall);
  EXPECT_EQ(number([&] { layers.Remove("nope"); }), vb::errInvalidProcedureCall);
  layers.Item(3).LayerOn = pictor::kTrue;  // the host changes the object itself
  EXPECT_EQ(layers.Item("kb").LayerOn, pictor::kTrue);
  // Removes ka. The keyless layer moves from position 2 to 1 and kb from 3 to 2, yet the key kb
  // must still lead to the layer with colour 3.
  layers.Remove(1);
  EXPECT_EQ(layers.Count(), 2);
  EXPECT_EQ(layers.Item(1).LayerColor, 2);  // positions shift
  EXPECT_EQ(layers.Item("kb").LayerColor, 3);
  EXPECT_EQ(number([&] { layers.Item("ka"); }), vb::errInvalidProcedureCall);
  layers.Remove("kb");
  EXPECT_EQ(layers.Count(), 1);
  // If Remove had left the key behind, this would raise the duplicate key error and fail the test.
  layers.Add(pictor::kTrue, 4, "D", pictor::kFalse, "kb");  // the key is free again
}

TEST(ErrorConvention, EachRoutineAppendsItsLine) {
  DXF dxf;
  // Set to the hourglass first, so that the last check shows the failure path restored the
  // pointer.
  activex::SetMousePointer(activex::vbHourglass);
  const std::string d = ErrorOf([&] {
    try {
      try {
        vb::Raise(vb::errOverflow);
      } catch (...) {
        // Fail is called inside a catch block, adds its line to the current description and raises
        // again, which is how the outer handler gets to add the next one.
        dxf.Store().Fail("DXFSolid ");
      }
    } catch (...) {
      dxf.Store().Fail("");
    }
  });
  // The routine name is used exactly as given: the blank after DXFSolid stays before the full
  // stop, and an empty name still adds a line.
  EXPECT_EQ(d, "Overflow\n ->  DXFSolid .\n ->  .");
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
}

}  // namespace
