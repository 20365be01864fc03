// The LandXML element reader: cutting elements, attribute lookup, classification, the
// element stack and the units element.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "converter/ElementReader.h"
#include "converter/LandXmlConverter.h"

namespace sorvan {
namespace {

// Exercises the LandXML element reader and the converter parts that consume its elements. CutAll
// drives ReadElement over a stream and turns each element into a Cut, a value that gtest can
// compare, so one expected list can serve for other encodings and for reading from a file. Feed
// passes elements on to DispatchElement to look at the stack and the units. The last part streams
// point lists into ListSink and checks that the polylines equal those built by ReadList from the
// whole text.
struct Cut {
  std::string tag, attributes, text;
  bool closed;
  // Compares every member, closed included, and is what lets whole vectors of cuts be compared
  // below.
  bool operator==(const Cut&) const = default;
};

// gtest finds this function by argument-dependent lookup, so it has to stay in the namespace of
// Cut.
void PrintTo(const Cut& c, std::ostream* os) {
  *os << "{tag '" << c.tag << "' attrs '" << c.attributes << "' text '" << c.text << "' closed "
      << c.closed << "}";
}

// Every element the reader cuts, empty tags (comments, stray text) left out.
std::vector<Cut> CutAll(LandXmlStreamC& stream) {
  // Takes the stream from the caller, who can then still ask it for CutLines or ReadFailed after
  // the last element.
  std::vector<Cut> cuts;
  ElementC e;
  while (ReadElement(stream, e)) {
    if (!e.tag.empty()) cuts.push_back({e.tag, e.attributes, e.text, e.closed});
  }
  return cuts;
}

std::vector<Cut> CutAll(std::string_view bytes) {
  LandXmlStreamC stream;
  stream.OpenBytes(bytes);
  return CutAll(stream);
}

// Widens each character with a zero byte: 'A' becomes 41 00 in little-endian and 00 41 in
// big-endian order. This is right for ASCII input only.
std::string Utf16(std::string_view ascii, bool littleEndian, bool bom) {
  std::string out;
  if (bom) out += littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : ascii) {
    if (littleEndian) {
      out.push_back(c);
      out.push_back('\0');
    } else {
      out.push_back('\0');
      out.push_back(c);
    }
  }
  return out;
}

TEST(ReadElement, CutsTheElementsOfSmallDocuments) {
  struct Row {
    const char* name;
    std::string input;
    std::vector<Cut> expected;
  };
  // The attributes are the raw bytes between the name and the '>', so <B /> gives " /". An element
  // is closed when it closes itself or when its own closing tag follows its text, and that tag
  // then gets no cut of its own. In the other rows the text is dropped: <Line>1 2</LineX> yields a
  // Line that is open and has no text.
  const Row rows[] = {
      {"declaration and comment with a >",
       "<?xml version=\"1.0\"?>\n<!-- a > b -->\n<LandXML>\n<Project/></LandXML>",
       {{"?xml", " version=\"1.0\"?", "", false},
        {"LandXML", "", "", false},
        {"Project", "/", "", true},
        {"/LandXML", "", "", false}}},
      {"white space only is text", "<Faces>\r\n</Faces>", {{"Faces", "", "\r\n", true}}},
      {"point with text takes its closing tag along",
       "<CgPoints><CgPoint name=\"12\" code=\"TREE\">100.0 200.0 3.5</CgPoint></CgPoints>",
       {{"CgPoints", "", "", false},
        {"CgPoint", " name=\"12\" code=\"TREE\"", "100.0 200.0 3.5", true},
        {"/CgPoints", "", "", false}}},
      {"units with a self-closing Metric",
       "<Units><Metric linearUnit=\"meter\"/></Units>",
       {{"Units", "", "", false}, {"Metric", " linearUnit=\"meter\"/", "", true}, {"/Units", "", "", false}}},
      {"tab and line break end the name",
       "<Spiral\tstaStart=\"1\"/><CgPoint\r\n name=\"a\">1 2</CgPoint>",
       {{"Spiral", "\tstaStart=\"1\"/", "", true}, {"CgPoint", "\r\n name=\"a\"", "1 2", true}}},
      {"a quoted > does not end the tag",
       "<Monument name=\"m\" desc=\">\" type='a>b'/>",
       {{"Monument", " name=\"m\" desc=\">\" type='a>b'/", "", true}}},
      {"self-closing child does not swallow the parent's close",
       "<Parcels><Parcel name=\"1\"/></Parcels>",
       {{"Parcels", "", "", false}, {"Parcel", " name=\"1\"/", "", true}, {"/Parcels", "", "", false}}},
      {"self-closing without attributes",
       "<A><SourceData/><B /></A>",
       {{"A", "", "", false}, {"SourceData", "/", "", true}, {"B", " /", "", true}, {"/A", "", "", false}}},
      {"empty open-close pair",
       "<Line><Start pntRef=\"1\"></Start></Line>",
       {{"Line", "", "", false}, {"Start", " pntRef=\"1\"", "", true}, {"/Line", "", "", false}}},
      {"closing tag must name the whole element",
       "<Line>1 2</LineX></Line>",
       {{"Line", "", "", false}, {"/LineX", "", "", false}, {"/Line", "", "", false}}},
      {"closing tag with white space",
       "<P id=\"1\">1 2 3</P >",
       {{"P", " id=\"1\"", "1 2 3", true}}},
      {"entities in text",
       "<Name>A &amp; B &lt;&#65;&#x42;&gt; &bogus;</Name>",
       {{"Name", "", "A & B <AB> &bogus;", true}}},
      {"text after the last element", "<A/>\n  \n", {{"A", "/", "", true}}},
      {"CDATA is skipped",
       "<A><![CDATA[x > y]]></A>",
       {{"A", "", "", false}, {"/A", "", "", false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CutAll(row.input), row.expected);
  }
}

TEST(ReadElement, ReadsByteOrderMarksAndUtf16AsTheSameText) {
  const std::string doc =
      "<?xml version=\"1.0\"?>\r\n<CgPoints>\r\n<CgPoint name=\"7\">1 2 3</CgPoint>\r\n</CgPoints>";
  const std::vector<Cut> plain = CutAll(doc);
  // The declaration, CgPoints, the point and the closing tag make four. Fixing the number keeps
  // the comparisons below from holding between two empty lists.
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_EQ(CutAll("\xEF\xBB\xBF" + doc), plain);
  EXPECT_EQ(CutAll(Utf16(doc, true, true)), plain);
  EXPECT_EQ(CutAll(Utf16(doc, false, true)), plain);
  // With no mark, the place of the zero byte tells the order: "<" is 3C 00 in little-endian and 00
  // 3C in big-endian.
  EXPECT_EQ(CutAll(Utf16(doc, true, false)), plain);
  EXPECT_EQ(CutAll(Utf16(doc, false, false)), plain);
  // Without a byte-order mark, a document may begin with white space.
  EXPECT_EQ(CutAll(Utf16("\r\n  " + doc, true, false)), plain);
  EXPECT_EQ(CutAll(Utf16("\n" + doc, false, false)), plain);
  // A character beyond ASCII comes out as UTF-8.
  static const char kEAcute[] = "\xFF\xFE<\0N\0>\0\xE9\0<\0/\0N\0>\0";
  // The bytes contain zeros, so the length is passed explicitly, less the terminating zero of the
  // literal. As a plain C string it would end after the "<".
  std::vector<Cut> cuts = CutAll(std::string_view(kEAcute, sizeof kEAcute - 1));
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0].text, "\xC3\xA9");
}

// A quote without its end (an inch mark in a value, a lost closing quote) runs into the next
// "<", which no attribute value may hold: the tag ends there, only that element is lost, and
// the stream names its line.
TEST(ReadElement, AStrayQuoteLosesOnlyItsElement) {
  struct Row {
    const char* name;
    const char* bad;
  };
  const Row rows[] = {{"inch mark", "<CgPoint name=\"2\" desc=\"12\" PIPE\">9 9</CgPoint>"},
                      {"unbalanced", "<CgPoint name=\"2>9 9</CgPoint>"},
                      {"single quote", "<CgPoint name='2>9 9</CgPoint>"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string doc = "<CgPoints>\n<CgPoint name=\"1\">1 1</CgPoint>\n" + std::string(row.bad) + "\n";
    // Adds the 50 sound points 3 to 52, so a quote that ran on past the next "<" would be seen to
    // swallow some of them.
    for (int i = 3; i <= 52; ++i) doc += "<CgPoint name=\"" + std::to_string(i) + "\">1 1</CgPoint>\n";
    doc += "</CgPoints>";
    LandXmlStreamC stream;
    stream.OpenBytes(doc);
    std::vector<Cut> cuts = CutAll(stream);
    ASSERT_EQ(cuts.size(), 54u);  // CgPoints, 52 points, the closing tag of CgPoints
    EXPECT_EQ(cuts[2].tag, "CgPoint");
    EXPECT_EQ(cuts[2].text, "");  // its coordinates went with the damaged tag
    // The damaged element still counts as one closed cut. Were its closing tag cut separately, the
    // list would hold 55 entries instead of 54.
    EXPECT_TRUE(cuts[2].closed);
    for (std::size_t i = 3; i < 53; ++i) {
      EXPECT_EQ(cuts[i].text, "1 1") << i;
      EXPECT_TRUE(cuts[i].closed);
    }
    EXPECT_EQ(stream.CutLines(), std::vector<std::uint32_t>{3});
  }
}

TEST(ReadElement, FileReadingAcrossBufferRefillsMatchesMemory) {
  // Several megabytes, so that chunks and seeks straddle the reader's buffer refills.
  std::string doc = "<LandXML><CgPoints>";
  for (int i = 0; i < 60000; ++i) {
    // The growing number and the 0 to 12 spaces vary the length of the elements, so the buffer
    // ends fall at many different places within them.
    doc += "<CgPoint name=\"" + std::to_string(i) + "\" desc=\"a > b\">" + std::to_string(i) +
           ".5 7 " + std::string(static_cast<std::size_t>(i % 13), ' ') + "1</CgPoint>\n";
    // Mixes in an empty pair and an element with a child, whose following tag is not its own
    // closing tag, so the reader has to tell the two apart at the refills too.
    if (i % 7 == 0) doc += "<Empty></Empty><Open a='1'>\n<Child/></Open>\n";
  }
  doc += "</CgPoints></LandXML>";
  const std::vector<Cut> fromMemory = CutAll(doc);
  // A file of this run's own (several suites may run at once).
  std::string path = ::testing::TempDir() + "reader_refill-XXXXXX";
  // mkstemp replaces the X's in the string itself, so path holds the real name from here on.
  const int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  // Both passes are compared with the cuts of the UTF-8 text in memory. In UTF-16 each character
  // takes two bytes, which moves the refills to other characters.
  for (bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "utf-16" : "utf-8");
    {
      // The inner block closes the stream, and so flushes it, before the reader opens the file.
      std::ofstream out(path, std::ios::binary);
      out << (utf16 ? Utf16(doc, true, true) : doc);
    }
    LandXmlStreamC stream;
    ASSERT_TRUE(stream.Open(path.c_str()));
    std::vector<Cut> fromFile = CutAll(stream);
    // A read error could otherwise pass for the end of the file.
    EXPECT_FALSE(stream.ReadFailed());
    ASSERT_EQ(fromFile.size(), fromMemory.size());
    // Compared with == inside EXPECT_TRUE, so a mismatch does not make gtest print from the two
    // very long lists.
    EXPECT_TRUE(fromFile == fromMemory);
  }
  std::remove(path.c_str());
  std::size_t points = 0;
  // Checks the reference itself: file and memory would also agree if both had lost the same
  // points.
  for (const Cut& c : fromMemory) points += c.tag == "CgPoint" && c.closed && !c.text.empty();
  EXPECT_EQ(points, 60000u);
}

TEST(GetAttribute, MatchesWholeNamesAndQuotedValues) {
  struct Row {
    const char* attributes;
    const char* name;
    bool found;
    const char* value;
  };
  // A name has to match as a whole and outside quoted values, so neither xcode nor the value
  // "code7" answers for code. A value without its closing quote runs to the end of the text, and a
  // word without a value is passed over.
  const Row rows[] = {
      {" name=\"code7\" code=\"TREE\"", "code", true, "TREE"},
      {" name=\"12\" code=\"TREE\"", "name", true, "12"},
      {" xcode=\"1\" code=\"2\"", "code", true, "2"},
      {" linearUnit = 'foot' ", "linearUnit", true, "foot"},
      {"\n\tdesc='a \"b\"'", "desc", true, "a \"b\""},
      {" desc=\"R &amp; D &quot;x&quot; &#233;\"", "desc", true, "R & D \"x\" \xC3\xA9"},
      {" name=\"open", "name", true, "open"},
      {" name=\"a\"/", "code", false, ""},
      {"", "name", false, ""},
      {" flag name=\"n\"", "name", true, "n"},
      {" name=\"a\" code=\"\"", "code", true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.attributes);
    // The old content shows that a search without a result clears the value. Since code="" also
    // leaves it empty, only the return value tells an empty attribute from a missing one.
    std::string value = "stale";
    EXPECT_EQ(GetAttribute(row.attributes, row.name, value), row.found);
    EXPECT_EQ(value, row.value);
  }
}

TEST(ClassifyElement, FollowsTheTagList) {
  struct Row {
    const char* tag;
    ElementKindT kind;
    bool closing;
  };
  // A shortened tag matches a kind whose name begins with it: "Curv" gives Curve. "C" begins
  // several names and has to give CgPoint, so the order of the tag list matters. A longer tag such
  // as "CgPoints" does not match, and an empty one stays unknown although it begins every name.
  const Row rows[] = {
      {"CgPoint", ElementKindT::CgPoint, false},     {"/CgPoint", ElementKindT::CgPoint, true},
      {"Line", ElementKindT::Line, false},           {"IrregularLine", ElementKindT::IrregularLine, false},
      {"Feature", ElementKindT::Feature, false},     {"PlanFeature", ElementKindT::PlanFeature, false},
      {"Parcel", ElementKindT::Parcel, false},       {"/CoordGeom", ElementKindT::CoordGeom, true},
      {"Curve", ElementKindT::Curve, false},         {"Center", ElementKindT::Center, false},
      {"Start", ElementKindT::Start, false},         {"End", ElementKindT::End, false},
      {"PntList2D", ElementKindT::PntList2D, false}, {"PntList3D", ElementKindT::PntList3D, false},
      {"CgPoints", ElementKindT::unknown, false},    {"Parcels", ElementKindT::unknown, false},
      {"Curv", ElementKindT::Curve, false},          {"C", ElementKindT::CgPoint, false},
      {"Point", ElementKindT::unknown, false},       {"", ElementKindT::unknown, false},
      {"/", ElementKindT::unknown, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    ElementClassC c = ClassifyElement(row.tag);
    EXPECT_EQ(c.kind, row.kind);
    EXPECT_EQ(c.closing, row.closing);
  }
}

// Feeds a document through DispatchElement of a converter in a mode without a handler.
void Feed(LandXmlConverterC& converter, std::string_view doc) {
  LandXmlStreamC stream;
  stream.OpenBytes(doc);
  ElementC e;
  while (ReadElement(stream, e)) converter.DispatchElement(e);
}

TEST(DispatchElement, KeepsTheStackOfOpenElements) {
  struct Row {
    const char* name;
    std::string doc;
    int depth;
    const char* top;
  };
  std::string eleven, elevenClosed;
  for (int i = 0; i < 11; ++i) eleven += "<E" + std::to_string(i) + ">";
  // E10 was refused, so its closing tag differs from the top, E9, and must pop nothing. The
  // closing tag of E9 then takes the depth from 9 to 8.
  elevenClosed = eleven + "</E10></E9>";
  const Row rows[] = {
      {"eleven nested: the eleventh is refused", eleven, 9, "E9"},
      {"the refused level's close pops nothing", elevenClosed, 8, "E8"},
      {"empty pair and self-closing stay off", "<A><B></B><C/><D x='1'/>", 0, "A"},
      {"element with text stays off", "<A><B>t</B>", 0, "A"},
      {"stray closing tag is ignored", "</X></Y><A>", 0, "A"},
      {"declaration and comment", "<?xml version='1.0'?><!-- c --><A>", 0, "A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LandXmlConverterC converter;
    converter.Init(0, nullptr, L"", 0);
    Feed(converter, row.doc);
    EXPECT_EQ(converter.depth, row.depth);
    // depth is the index of the top element, 0 with one element open, so a negative value must
    // stop the test before it is used as an index.
    ASSERT_GE(converter.depth, 0);
    EXPECT_EQ(converter.elementStack[converter.depth], row.top);
  }
}

TEST(DispatchElement, ReadsTheLinearUnitOnlyInsideUnits) {
  struct Row {
    const char* doc;
    std::uint32_t flags;
    double factor;
  };
  // The flags are bits that add up: foot gives 1, USSurveyFoot 2 and the metric units 4, so the
  // row with both feet ends at 3 while the factor stays that of foot. Outside Units, or without a
  // linearUnit attribute, the flags remain 0 and the factor 1.0.
  const Row rows[] = {
      {"<Units><Metric linearUnit=\"meter\"/></Units>", 4, 1.0},
      {"<Units><Imperial linearUnit=\"foot\"></Imperial></Units>", 1, 0.3048000000012192},
      {"<Units><Imperial linearUnit='USSurveyFoot'/></Units>", 2, 0.3048006096015289},
      {"<Units><Imperial linearUnit=\"foot\"/><Imperial linearUnit=\"USSurveyFoot\"/></Units>", 3,
       0.3048000000012192},
      {"<Units><Metric linearUnit=\"millimeter\"/></Units>", 4, 0.001},
      {"<Metric linearUnit=\"foot\"/>", 0, 1.0},
      {"<Project><Metric linearUnit=\"foot\"/></Project>", 0, 1.0},
      {"<Units><Metric areaUnit=\"squareMeter\"/></Units>", 0, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.doc);
    LandXmlConverterC converter;
    converter.Init(0, nullptr, L"", 3);
    Feed(converter, row.doc);
    EXPECT_EQ(converter.unitFlags, row.flags);
    // Compared exactly, without a tolerance: the two foot factors differ only from the seventh
    // decimal on.
    EXPECT_EQ(converter.linearFactor, row.factor);
  }
}

}  // namespace
}  // namespace sorvan

// Point lists read in pieces across the reader's refills give the same polyline as read whole.
namespace sorvan {
namespace {

// Plays both roles of the streaming interface: the reader asks it for a sink per element, and it
// returns itself for point lists. The sequence for a list is SinkFor, then Take for each piece up
// to the last one, or Drop if the text is given up. Only a list that got its last piece is ready.
class ListSink : public StreamRequestC, public TextSinkC {
 public:
  TextSinkC* SinkFor(const ElementC& element) override {
    const ElementKindT kind = ClassifyElement(element.tag).kind;
    // A null sink leaves the element to the reader's ordinary way of collecting text.
    if (kind != ElementKindT::PntList2D && kind != ElementKindT::PntList3D) return nullptr;
    tuples.Start(element.tag == "PntList2D", 1.0);
    // The same object serves one list after another, so a ready flag left from the list before
    // would pass off old points as the new list.
    ready = false;
    return this;
  }
  void Take(std::string_view piece, bool last) override {
    // A piece may end in the middle of a number or a tuple, so the tuple list is told which piece
    // is the last.
    tuples.Take(piece, last);
    ++pieces;
    ready = last;
  }
  void Drop() override {
    // The points taken so far stay in tuples, but ready keeps ReadLists from using them.
    ready = false;
    ++dropped;
  }
  RealTupleListC tuples;
  bool ready = false;
  // Both run over the whole document and are not reset between lists.
  int pieces = 0, dropped = 0;
};

struct ListRead {
  std::vector<double> coordinates;  // of every segment, in order
  std::vector<std::string> tags;    // with the line of each element
  int pieces = 0, dropped = 0;
};

void AddSegments(const FeatureBuilderC& builder, std::vector<double>& out) {
  for (int i = 0; i < builder.polyline->GetSegmentCount(); ++i) {
    const GMP::PolylineSegmentC s = builder.polyline->GetSegment(i);
    // Both ends of each segment are stored, so a shared point appears twice and a gap between two
    // segments would show in the comparison.
    out.insert(out.end(), {s.GetFromPoint().GetX(), s.GetFromPoint().GetY(), s.GetToPoint().GetX(),
                           s.GetToPoint().GetY()});
  }
}

// readSize 0 reads every text whole (ReadList); else the lists are streamed.
ListRead ReadLists(const std::string& xml, std::size_t readSize) {
  LandXmlStreamC stream;
  if (readSize != 0) stream.SetReadSize(readSize);
  stream.OpenBytes(xml);
  ListSink sink;
  ElementC element;
  ListRead result;
  // Without a sink the text of a list arrives whole in element.text, which gives the reference
  // result.
  while (ReadElement(stream, element, readSize != 0 ? &sink : nullptr)) {
    if (element.tag.empty()) continue;
    // The line is part of the tag entry, so the comparison also shows whether line breaks inside a
    // streamed text were counted.
    result.tags.push_back(element.tag + "@" + std::to_string(element.line));
    const ElementKindT kind = ClassifyElement(element.tag).kind;
    if (kind != ElementKindT::PntList2D && kind != ElementKindT::PntList3D) continue;
    // A fresh builder for each list keeps lists that follow one another from joining into one
    // polyline.
    FeatureBuilderC builder;
    if (readSize == 0) {
      builder.ReadList(element.tag, element.text, 1.0);
    } else if (sink.ready) {
      // A list that was dropped or not finished adds no points and leaves just its separator,
      // which has to match the whole reading of the same text.
      builder.AppendList(sink.tuples.Points());
    }
    AddSegments(builder, result.coordinates);
    // The generated coordinates begin at 1000, so -1 cannot be mistaken for one. It keeps an empty
    // list visible and stops points from moving unnoticed between lists.
    result.coordinates.push_back(-1.0);  // list separator
  }
  result.pieces = sink.pieces;
  result.dropped = sink.dropped;
  return result;
}

std::string LongList(const char* tag, int tuples, int perTuple, const char* separator) {
  std::string text = std::string("<") + tag + ">";
  for (int i = 0; i < tuples; ++i) {
    for (int k = 0; k < perTuple; ++k) {
      // The numbers differ from tuple to tuple, so a lost or shifted one shows: with two per tuple
      // the text begins 1000.0 1001.0 1003.1 1004.1.
      text += std::to_string(1000 + i * 3 + k) + "." + std::to_string(i % 7);
      // The given separator follows every fifth number. Five is no multiple of 2 or 3, so it falls
      // inside tuples as well as between them.
      text += (i * perTuple + k) % 5 == 4 ? separator : " ";
    }
  }
  return text + "</" + tag + ">";
}

TEST(ElementReader, PointListsReadInPiecesMatchTheWholeText) {
  struct Row {
    const char* name;
    std::string xml;
  };
  // The offsets are chosen to fall inside the lists. A number and its separator take 7 bytes after
  // an 11-byte tag, so offset 900 lies behind 127 numbers, (900 - 11) / 7, between the two numbers
  // of the 64th tuple. The list cut to 2500 of its 2823 bytes ends within its 356th number.
  const std::vector<Row> rows = {
      {"2D list", "<CoordGeom>\n" + LongList("PntList2D", 300, 2, "\n") + "\n</CoordGeom>"},
      {"3D list, tuples cut between their numbers", LongList("PntList3D", 300, 3, "\r\n  ")},
      {"entities as separators", LongList("PntList2D", 200, 2, "&#32;") + "<Next/>"},
      {"an unreadable tuple ends the list", LongList("PntList2D", 150, 2, " ").insert(900, " inf ") + "<Next/>"},
      {"a '>' in the text: not the list's text",
       LongList("PntList2D", 200, 2, "\n").insert(1500, " > ") + "<After a=\"1\">x</After>"},
      {"the input ends inside the list", LongList("PntList2D", 200, 2, "\n").substr(0, 2500)},
      {"lists after one another", LongList("PntList2D", 100, 2, "\n") + LongList("PntList3D", 2, 3, " ") +
                                      LongList("PntList2D", 1, 2, " ") + LongList("PntList2D", 120, 2, "\t")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ListRead whole = ReadLists(row.xml, 0);
    // The small and odd sizes put the refills at changing places within numbers, separators and
    // tags, while the largest exceeds each document and so reads it without a cut.
    for (std::size_t readSize : {16u, 17u, 31u, 64u, 1000u, 1u << 20}) {
      SCOPED_TRACE(readSize);
      const ListRead pieces = ReadLists(row.xml, readSize);
      EXPECT_EQ(pieces.coordinates, whole.coordinates);
      EXPECT_EQ(pieces.tags, whole.tags);
      // Larger sizes may take a list in very few pieces, so this is asked of the small ones only.
      // Without it the test could pass without any list having been streamed in parts.
      if (readSize < 100) {
        EXPECT_GT(pieces.pieces, 3);  // the lists did cross refills
      }
    }
  }
}

}  // namespace
}  // namespace sorvan
