// pictor steps: drives one control instance the way a host application's handlers would: loads
// a drawing, then runs each step (a zoom tool drag, a click, a redline, a search, a save, a
// picture of the screen bitmap) and prints one line per step, readable or as JSON.
//
// Steps are a table: each entry names the step, checks its arguments before anything runs
// (a bad step is a bad command line) and runs it on the control. Adding a step is one entry.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/activex/host.h"
#include "platform/activex/printers.h"
#include "platform/gdi/metafile.h"
#include "platform/win32/win32.h"
#include "tools/common/options.h"
#include "tools/pictor/commands.h"
#include "tools/pictor/output_options.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/redline_writer.h"

namespace {

using pictor::DXF;

// A step's outcome: the method's return value as a number or a Boolean.
struct StepResult {
  // Tells which of the two values below counts; the other keeps its zero or false.
  enum class Kind { Number, Boolean } kind = Kind::Number;
  double number = 0;
  bool boolean = false;
  std::optional<std::string> note;  // the step's own message (else the last message box's)
  // The braces fill the members in the order they are declared, here and in Boolean, so a member
  // added or moved above must be matched in both.
  static StepResult Number(double v) { return {Kind::Number, v, false, {}}; }
  static StepResult Boolean(bool v) { return {Kind::Boolean, 0, v, {}}; }
  // Callable only on a temporary, as in Number(r).With(text): the note is added and the result
  // moved on without a copy.
  StepResult With(std::string text) && {
    note = std::move(text);
    return std::move(*this);
  }
};

// Raised by a step that cannot be carried out for a reason of the host's own (not the
// control's error): no layer of that name, an unwritable picture.
struct StepFailure {
  // Printed by StepsCommand after the text of the step, so it needs no mention of the step itself.
  std::string message;
};

// The two function pointers take lambdas without captures; what a step needs must come from the
// control or from ARGS.
struct Step {
  std::string_view name;
  std::string_view usage;  // the argument form after "name:" (empty: no arguments)
  // True when ARGS is a valid argument text for the step.
  bool (*check)(std::string_view args);
  // Called only with arguments that CHECK has accepted, which is why the actions below do not look
  // at the result of parsing them again.
  StepResult (*run)(DXF& control, std::string_view args);
};

// --- Argument readers ------------------------------------------------------------------------

bool ParseNumber(std::string_view text, double& out) {
  // strtod needs a terminating zero, which a view cut out of a longer text does not have at its
  // end.
  const std::string s(text);
  // An empty text would pass the end test below and read as 0, and strtod would skip leading
  // blanks, so both are refused first.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  // The number must fill the whole text: "12abc" stops early, "1e999" sets errno and "inf" is not
  // finite, so none of them is accepted.
  return end == s.c_str() + s.size() && errno == 0 && std::isfinite(out);
}

// The first N comma-separated numbers of ARGS; REST (when given) takes what follows the N-th
// comma, commas included, otherwise ARGS must hold exactly N numbers.
bool ParseNumbers(std::string_view args, std::size_t n, double* out, std::string_view* rest = nullptr) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t comma = args.find(',');
    // Only without REST is the N-th number also the end of the text. With N = 2, "1,2,3" fails
    // because "2,3" still holds a comma; with REST it succeeds and REST is "3".
    const bool last = i + 1 == n && rest == nullptr;
    if (last) {
      if (comma != std::string_view::npos) return false;
      return ParseNumber(args, out[i]);
    }
    // When REST is wanted even the N-th number needs a comma after it, so "1,2" is refused, while
    // "1,2," gives an empty REST.
    if (comma == std::string_view::npos) return false;
    if (!ParseNumber(args.substr(0, comma), out[i])) return false;
    args.remove_prefix(comma + 1);
  }
  if (rest != nullptr) *rest = args;
  return true;
}

// This and the other checks parse into scratch variables and keep only the verdict; the action
// reads the same text again when its turn comes.
bool Four(std::string_view args) {
  double v[4];
  return ParseNumbers(args, 4, v);
}
bool One(std::string_view args) {
  double v[1];
  return ParseNumbers(args, 1, v);
}
bool None(std::string_view args) { return args.empty(); }
// Compares the text and not a number, so "01" or "1.0" is refused.
bool ZeroOrOne(std::string_view args) { return args == "0" || args == "1"; }
bool NonEmpty(std::string_view args) { return !args.empty(); }

// Two numbers, or three with a mouse button. The button is kept within 16 bits because the action
// passes it through vb::CInt.
bool Click(std::string_view args) {
  double v[3];
  return ParseNumbers(args, 2, v) || (ParseNumbers(args, 3, v) && std::fabs(v[2]) <= 32767);
}

// text:X,Y,HEIGHT,TEXT (HEIGHT may be empty).
bool ParseText(std::string_view args, double& x, double& y, std::optional<float>& height,
               std::string_view& text) {
  double xy[2];
  std::string_view rest;
  // Only X and Y are split off as numbers; what follows may contain commas of its own.
  if (!ParseNumbers(args, 2, xy, &rest)) return false;
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view h = rest.substr(0, comma);
  // Left without a value when the field is empty, so that the control is given no height at all,
  // which differs from a height of 0.
  height.reset();
  if (!h.empty()) {
    double v = 0;
    if (!ParseNumber(h, v)) return false;
    height = static_cast<float>(v);
  }
  x = xy[0];
  y = xy[1];
  // Everything after the third comma belongs to the text: "10,20,2.5,a,b" gives height 2.5 and
  // text "a,b", and "10,20,,Hi" gives no height and "Hi".
  text = rest.substr(comma + 1);
  return true;
}
bool TextArgs(std::string_view args) {
  double x, y;
  std::optional<float> h;
  std::string_view t;
  return ParseText(args, x, y, h, t);
}

// find:LAYERID,PAN,TEXT
bool FindArgs(std::string_view args) {
  double v[2];
  std::string_view rest;
  // LAYERID goes through vb::CInt later, hence the 16-bit limit; PAN has to be 0 or 1.
  return ParseNumbers(args, 2, v, &rest) && (v[1] == 0 || v[1] == 1) && std::fabs(v[0]) <= 32767;
}

// replace:N,TEXT
bool ReplaceArgs(std::string_view args) {
  double v[1];
  std::string_view rest;
  // The limit is the largest 32-bit integer, which a double holds exactly, because the action
  // converts N with vb::CLng. TEXT may be empty.
  return ParseNumbers(args, 1, v, &rest) && std::fabs(v[0]) <= 2147483647.0;
}

// --- Step actions ----------------------------------------------------------------------------

float F(double v) { return static_cast<float>(v); }

// Plays one mouse drag: the tool is chosen, the first point is the press, the second the movement,
// and ZoomEnd is the release whose value becomes the result. The order of the four calls is that
// of a real drag. The circle step sends its radii in place of the second point.
StepResult Drag(DXF& control, std::string_view args, pictor::ZoomFunctionEnum tool) {
  double v[4];
  ParseNumbers(args, 4, v);
  control.ZoomFunction(tool);
  control.ZoomInitiate(F(v[0]), F(v[1]));
  control.ZoomFeedback(F(v[2]), F(v[3]));
  return StepResult::Number(control.ZoomEnd());
}

StepResult SwitchLayer(DXF& control, std::string_view name, bool on) {
  // Zero layers switched means that the name was not found. SwitchLayers only sets flags, so the
  // refresh on the next line is what brings the change to the screen.
  if (pictor_output::SwitchLayers(control, name, on) == 0) throw StepFailure{"no layer named '" + std::string(name) + "'"};
  return StepResult::Number(control.DXFRefresh());
}

// emf:OUT.emf, wmf:OUT.wmf: SaveWMF with a path; a file that was not written fails the step.
StepResult ExportTo(DXF& c, std::string_view path) {
  const std::int16_t r = c.SaveWMF(std::string(path));
  // Success is read from LastExport, since the value SaveWMF returns is only passed on as the
  // step's result.
  if (c.LastExport() != pictor::dxfExportFile) throw StepFailure{"nothing was written: " + c.LastExportMessage()};
  return StepResult::Number(r).With("wrote " + std::string(path));
}

// The order here is also the order in the help text. A name must appear once, as FindStep stops at
// the first match.
const Step kSteps[] = {
    {"window", "X1,Y1,X2,Y2", Four,
     [](DXF& c, std::string_view a) { return Drag(c, a, pictor::dxfWindow); }},
    {"pan", "X1,Y1,X2,Y2", Four, [](DXF& c, std::string_view a) { return Drag(c, a, pictor::dxfPan); }},
    {"line", "X1,Y1,X2,Y2", Four,
     [](DXF& c, std::string_view a) { return Drag(c, a, pictor::dxfRedLineLine); }},
    {"circle", "CX,CY,RX,RY", Four,
     [](DXF& c, std::string_view a) { return Drag(c, a, pictor::dxfRedLineCircle); }},
    {"text-tool", "X1,Y1,X2,Y2", Four,
     [](DXF& c, std::string_view a) { return Drag(c, a, pictor::dxfRedLineText); }},
    {"click", "X,Y[,BUTTON]", Click,
     [](DXF& c, std::string_view a) {
       double v[3] = {0, 0, 1};
       // Tries three numbers first. For "5,6" that attempt stores 5, finds no second comma and
       // stops, so v[2] still holds button 1 when the text is read again as two numbers.
       if (!ParseNumbers(a, 3, v)) ParseNumbers(a, 2, v);
       c.ZoomFunction(pictor::dxfDrillDown);
       return StepResult::Number(c.OnTheSpotZoom(F(v[0]), F(v[1]), vb::CInt(v[2])));
     }},
    {"previous", "", None, [](DXF& c, std::string_view) { return StepResult::Number(c.ZoomPrevious()); }},
    {"extents", "", None, [](DXF& c, std::string_view) { return StepResult::Boolean(c.ZoomExtents()); }},
    {"vscroll", "P", One,
     [](DXF& c, std::string_view a) {
       double v[1];
       ParseNumbers(a, 1, v);
       return StepResult::Number(c.VerticalScroll(F(v[0])));
     }},
    {"hscroll", "P", One,
     [](DXF& c, std::string_view a) {
       double v[1];
       ParseNumbers(a, 1, v);
       return StepResult::Number(c.HorizontalScroll(F(v[0])));
     }},
    {"text", "X,Y,HEIGHT,TEXT", TextArgs,
     [](DXF& c, std::string_view a) {
       double x = 0, y = 0;
       std::optional<float> height;
       std::string_view text;
       ParseText(a, x, y, height, text);
       return StepResult::Number(c.DXFAddText(F(x), F(y), text, "REDLINE", pictor::dxfRealWorld, height));
     }},
    {"find", "LAYERID,PAN,TEXT", FindArgs,
     [](DXF& c, std::string_view a) {
       double v[2];
       std::string_view rest;
       ParseNumbers(a, 2, v, &rest);
       std::string text(rest);
       return StepResult::Number(c.Find(text, vb::CInt(v[0]), v[1] != 0));
     }},
    {"replace", "N,TEXT", ReplaceArgs,
     [](DXF& c, std::string_view a) {
       double v[1];
       std::string_view rest;
       ParseNumbers(a, 1, v, &rest);
       // The count is kept before the refresh, so that the line reports the replacements and later
       // steps see the new text drawn.
       const std::int16_t replaced = c.DXFReplaceText(vb::CLng(v[0]), rest);
       c.DXFRefresh();
       return StepResult::Number(replaced);
     }},
    {"layer-off", "NAME", NonEmpty, [](DXF& c, std::string_view a) { return SwitchLayer(c, a, false); }},
    {"layer-on", "NAME", NonEmpty, [](DXF& c, std::string_view a) { return SwitchLayer(c, a, true); }},
    {"save", "OUT.dxf", NonEmpty,
     [](DXF& c, std::string_view a) { return StepResult::Number(c.Save(std::string(a))); }},
    {"png", "OUT.png", NonEmpty,
     [](DXF& c, std::string_view a) {
       std::string error;
       if (!c.View().picPictor.SaveScreenPng(std::string(a), &error)) throw StepFailure{error};
       return StepResult::Boolean(true);
     }},
    {"emf", "OUT.emf", NonEmpty, [](DXF& c, std::string_view a) { return ExportTo(c, a); }},
    {"wmf", "OUT.wmf", NonEmpty, [](DXF& c, std::string_view a) { return ExportTo(c, a); }},
    {"clipboard", "", None,
     [](DXF& c, std::string_view) {
       const std::int16_t r = c.SaveWMF();
       // Without a path SaveWMF puts the picture on the clipboard; it is fetched back here to
       // prove that it is there and to measure it.
       const win32::HANDLE h = win32::GetClipboardData(win32::CF_ENHMETAFILE);
       // Unlike emf and wmf, a failed copy does not end the run: the control's message goes into
       // the line and the next step follows.
       if (c.LastExport() != pictor::dxfExportClipboard || h == 0)
         return StepResult::Number(r).With(c.LastExportMessage());
       // With no buffer given the call copies nothing and returns the size of the metafile in
       // bytes.
       const gdi::UINT bytes = gdi::GetEnhMetaFileBits(static_cast<gdi::HENHMETAFILE>(h), 0, nullptr);
       return StepResult::Number(r).With("clipboard format " + std::to_string(win32::CF_ENHMETAFILE) + ", " +
                                         std::to_string(bytes) + " bytes");
     }},
    {"plot", "0|1", ZeroOrOne,
     [](DXF& c, std::string_view a) {
       activex::Printer& printer = activex::CurrentPrinter();
       // A changed count after Plot shows that a document was ended, and only then is LastOutput
       // named as the file written.
       const int before = printer.DocumentsEnded();
       std::int16_t size = a == "1" ? pictor::dxfCurrentView : pictor::dxfExtents;
       const bool r = c.Plot(size);
       return StepResult::Boolean(r).With(printer.DocumentsEnded() != before ? "wrote " + printer.LastOutput()
                                                                             : std::string("nothing was printed"));
     }},
};

// The pointer stays good for the whole run, because it points into the constant table.
const Step* FindStep(std::string_view name) {
  for (const Step& s : kSteps)
    if (s.name == name) return &s;
  return nullptr;
}

// --- Output ----------------------------------------------------------------------------------

std::string NumberText(double v) {
  // Whole values below 1e15 are printed without a fraction, so 3.0 gives "3". Others get 17
  // significant digits, enough to read back the same double, and values that are not finite become
  // "null".
  if (!std::isfinite(v)) return "null";
  if (v == std::nearbyint(v) && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string SingleNumber(float v) { return std::isfinite(v) ? pictor::SingleText(v) : "null"; }

std::string ResultText(const StepResult& r) {
  return r.kind == StepResult::Kind::Boolean ? (r.boolean ? "true" : "false") : NumberText(r.number);
}

using Json = nlohmann::ordered_json;

// A number as JSON: whole values without a fraction; a Single as the shortest decimal that
// reads back as it; null when it is not finite.
Json JsonNumber(double v) {
  if (!std::isfinite(v)) return Json(nullptr);
  // Stored as an integer so that the output has 5 and not 5.0. The limit lies just under 2^53, up
  // to which a double holds every whole number exactly, and well inside 64 bits.
  if (std::fabs(v) < 9.0e15 && std::trunc(v) == v) return Json(static_cast<std::int64_t>(v));
  return Json(v);
}
Json JsonSingle(float v) {
  if (!std::isfinite(v)) return Json(nullptr);
  // Goes through the text form because a direct widening would show the rounding of the Single:
  // 0.1f would come out as 0.10000000149011612, while the text "0.1" reads back as 0.1.
  return JsonNumber(std::strtod(pictor::SingleText(v).c_str(), nullptr));
}

// Reads the zoom from the control when the line is built, so it shows the window after the step.
// Its order is left, top, right, bottom, which is not that of --window.
std::string StepLine(bool json, std::string_view step, const StepResult& result, const DXF& control,
                     const std::optional<std::string>& message) {
  float l = 0, t = 0, r = 0, b = 0;
  control.GetCurrentZoom(l, t, r, b);
  std::string out;
  if (json) {
    // The ordered JSON type keeps the keys in the order they are assigned here.
    Json line;
    line["step"] = std::string(step);
    line["result"] = result.kind == StepResult::Kind::Boolean ? Json(result.boolean) : JsonNumber(result.number);
    line["zoom"] = Json::array({JsonSingle(l), JsonSingle(t), JsonSingle(r), JsonSingle(b)});
    line["message"] = message ? Json(*message) : Json(nullptr);
    // Bytes that are not UTF-8 (a step given in another code page) become U+FFFD.
    out = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  } else {
    out += std::string(step) + ": result " + ResultText(result) + ", zoom " + SingleNumber(l) + "," +
           SingleNumber(t) + "," + SingleNumber(r) + "," + SingleNumber(b);
    if (message) out += ", message \"" + *message + "\"";
  }
  return out;
}

// --- Command line ----------------------------------------------------------------------------

void PrintStepsHelp() {
  std::string steps;
  // Built from the table, so a new entry shows up in the help without further work.
  for (const Step& s : kSteps) {
    steps += "  ";
    steps += s.name;
    if (!s.usage.empty()) {
      steps += ":";
      steps += s.usage;
    }
    steps += "\n";
  }
  std::printf(
      "Usage: pictor steps FILE [--size WxH] [--window LEFT,BOTTOM,RIGHT,TOP] [--json] STEP...\n"
      "Loads the DXF drawing FILE, draws it on a picture box of the given size (default 800x600)\n"
      "at the window given (else at its extents), runs each STEP on the control in order and\n"
      "prints one line per step: the step, the method's result, the current zoom window\n"
      "(left, top, right, bottom) and the message a step showed. Pixel positions are those of\n"
      "the picture box, from its top-left corner.\n"
      "Every option takes its value as the next argument or after '=' (--size=800x600).\n"
      "  --size WxH          picture size in pixels (1 to 8192 each)\n"
      "  --window L,B,R,T    first draw this window of the drawing\n"
      "  --json              one JSON object per step: step, result, zoom, message\n"
      "Steps:\n%s"
      "Exit status: 0 every step ran, 1 the load failed or a step raised an error (the error\n"
      "on standard error), 2 a bad command line.\n",
      steps.c_str());
}

int Usage(const std::string& message) { return UsageError("steps", message); }

// A step of the command line, checked: its text as given and its arguments (after the colon).
struct PlannedStep {
  // Owned by the plan. Args cuts its view out of this text at each call; a stored view could be
  // left dangling when the vector moves its elements.
  std::string text;
  const Step* step;
  std::string_view Args() const {
    const std::size_t colon = text.find(':');
    return colon == std::string::npos ? std::string_view() : std::string_view(text).substr(colon + 1);
  }
};

}  // namespace

// Works in three stages: the command line is read and each step checked against the table, then
// the drawing is loaded and shown, then the steps run in order on that one control. A mistake in
// the last step is thus found before the first has changed or written anything.
int StepsCommand(int argc, char** argv) {
  std::string input;
  int width = 800, height = 600;
  bool json = false, haveWindow = false;
  pictor::ZoomRect window;
  std::vector<std::string> stepTexts;
  std::string v;
  for (tools::ArgReader args(argc, argv); args.More(); args.Next()) {
    if (args.Flag({"--help", "-h"})) {
      PrintStepsHelp();
      return 0;
    } else if (args.Flag("--json")) {
      json = true;
    } else if (args.Option("--size")) {
      if (!args.Value(v) || !pictor_output::ParseSize(v.c_str(), width, height)) return Usage("--size needs WxH, 1 to 8192 each");
    } else if (args.Option("--window")) {
      double w[4];
      if (!args.Value(v) || !ParseNumbers(v, 4, w)) return Usage("--window needs LEFT,BOTTOM,RIGHT,TOP");
      // The edges are compared as doubles, before the conversion to Single could make two close
      // values equal.
      if (w[0] > w[2]) return Usage("--window: LEFT is greater than RIGHT");
      if (w[1] > w[3]) return Usage("--window: BOTTOM is greater than TOP");
      window.Left = F(w[0]);
      window.Bottom = F(w[1]);
      window.Right = F(w[2]);
      window.Top = F(w[3]);
      haveWindow = true;
    } else if (args.IsOption()) {
      return Usage("unknown option '" + args.Name() + "'");
    } else if (input.empty()) {
      // The first free argument is the drawing and the later ones are steps, so the file has to
      // come before them.
      input = args.Current();
    } else {
      stepTexts.push_back(args.Current());
    }
  }
  if (input.empty()) return Usage("no drawing given");
  if (stepTexts.empty()) return Usage("no step given");
  std::vector<PlannedStep> plan;
  for (const std::string& text : stepTexts) {
    const std::size_t colon = text.find(':');
    // Without a colon the length is npos, and substr then takes the whole text as the name.
    const std::string_view name = std::string_view(text).substr(0, colon);
    const Step* step = FindStep(name);
    if (step == nullptr) return Usage("unknown step '" + std::string(name) + "'");
    const std::string_view args =
        colon == std::string::npos ? std::string_view() : std::string_view(text).substr(colon + 1);
    // The colon must be there exactly when the step takes arguments: "extents:" is refused
    // although nothing follows the colon, and so is "window" alone.
    if ((colon == std::string::npos) != step->usage.empty() || !step->check(args)) {
      return Usage("step '" + text + "' needs " + std::string(step->name) +
                   (step->usage.empty() ? "" : ":" + std::string(step->usage)));
    }
    plan.push_back(PlannedStep{text, step});
  }

  // Message boxes are collected per step; those of the load go to standard error.
  std::vector<activex::MessageBoxCall> messages;
  // Boxes are answered with OK at once, so that a step never waits for a user. The sink writes
  // into MESSAGES by reference, so it must be removed before that vector goes.
  activex::SetMessageBoxSink([&messages](const activex::MessageBoxCall& call) {
    messages.push_back(call);
    return activex::vbOK;
  });
  // Its place between MESSAGES and the control matters: locals are destroyed in reverse, so the
  // control goes first, then the sink, then the vector. It also covers the early returns.
  struct SinkReset {
    ~SinkReset() { activex::SetMessageBoxSink(nullptr); }
  } sinkReset;

  // One control serves the whole run, so zoom, layers and redlines carry over from step to step.
  pictor::DXF control;
  try {
    control.Resize(static_cast<float>(width), static_cast<float>(height));
    control.NewerEntities(true);  // as pictor info and render read drawings
    control.filename(input);
    control.Regen(pictor::dxfMergeNew);
    if (haveWindow) {
      control.View().PictureBringToFront();
      control.View().PicturePrepare();
      control.View().Zoom(window);
      control.View().PictureRefresh();
    }
  } catch (const vb::Error& e) {
    ReportFileError(input, e.description());
    return 1;
  }
  for (const activex::MessageBoxCall& m : messages)
    std::fprintf(stderr, "pictor steps: %s: %s\n", m.title.c_str(), m.prompt.c_str());

  for (const PlannedStep& p : plan) {
    // Drops the boxes of the load or of the step before, so that a line can carry only messages of
    // its own step.
    messages.clear();
    try {
      const StepResult result = p.step->run(control, p.Args());
      // A note from the step wins. Without one, the last box shown is used, and with neither the
      // message stays empty.
      std::optional<std::string> message = result.note;
      if (!message && !messages.empty()) message = messages.back().prompt;
      std::printf("%s\n", StepLine(json, p.text, result, control, message).c_str());
      // Flushed after each step so that a program reading the pipe sees the line at once, before
      // the next step starts.
      std::fflush(stdout);
    } catch (const vb::Error& e) {
      // Empties standard output before the error is written, which keeps the two streams in order
      // when they share one destination. The first failing step ends the run; lines already
      // printed and files already written remain.
      std::fflush(stdout);
      std::fprintf(stderr, "pictor steps: %s: %s\n", p.text.c_str(), e.description().c_str());
      return 1;
    } catch (const StepFailure& f) {
      std::fflush(stdout);
      std::fprintf(stderr, "pictor steps: %s: %s\n", p.text.c_str(), f.message.c_str());
      return 1;
    }
  }
  return 0;
}
