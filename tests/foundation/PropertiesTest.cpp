/*
 * Checks how classes get their property and XML names, how they are found by name in a registry,
 * and how objects are read from and written to XML nodes. Small classes declared here through the
 * class macros supply the names, a duplicate property name and a subclass. For XML, a recording
 * class notes what FromXML passes to its handlers, and a result node collects the errors. The
 * global registry is shared by the tests in the process, so a class added by one test is still
 * there for the next.
 */
#include "foundation/Properties.h"

#include <gtest/gtest.h>

namespace {

// The empty classes matter for their names and ancestry alone; the macro in the class needs its
// matching KV_OBJECT_CLASS_IMPL line below.
class TkvDXFLine : public TkvListObject {
  KV_OBJECT_CLASS(TkvDXFLine)
};
class TkvDXFEllipse : public TkvListObject {
  KV_OBJECT_CLASS(TkvDXFEllipse)
};
class Tkv2DSpline : public TkvListObject {
  KV_OBJECT_CLASS(Tkv2DSpline)
};
// Same property name as TkvDXFLine ("Line").
class TkvCADLine : public TkvListObject {
  KV_OBJECT_CLASS(TkvCADLine)
};
// Derives from another test class so that exact class matches can be told apart from InheritsFrom
// matches.
class TkvDXFSubLine : public TkvDXFLine {
  KV_OBJECT_CLASS(TkvDXFSubLine)
};
// A value object that copies by string value.
class TkvValueProp : public TkvObject {
  KV_OBJECT_CLASS(TkvValueProp)
  std::string Value;
  std::string GetStrValue() const override { return Value; }
  bool SetStrValue(const std::string& S) override {
    Value = S;
    return true;
  }
};

KV_OBJECT_CLASS_IMPL(TkvDXFLine, TkvListObject)
KV_OBJECT_CLASS_IMPL(TkvDXFEllipse, TkvListObject)
KV_OBJECT_CLASS_IMPL(Tkv2DSpline, TkvListObject)
KV_OBJECT_CLASS_IMPL(TkvCADLine, TkvListObject)
KV_OBJECT_CLASS_IMPL(TkvDXFSubLine, TkvDXFLine)
KV_OBJECT_CLASS_IMPL(TkvValueProp, TkvObject)

} // namespace

TEST(Properties, NamesAndDescriptions) {
  // The prefix Tkv is dropped together with a following DXF or CAD, and 2D turns into h. A name
  // without the prefix stays whole, and the bare prefix leaves an empty name.
  struct {
    std::string_view ClassName, Property;
  } cases[] = {{"TkvDXFLine", "Line"},      {"TkvCADHatch", "Hatch"},     {"Tkv2DArc", "hArc"},
               {"TkvBrepFace", "BrepFace"}, {"TSomething", "TSomething"}, {"Tkv", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(PropertyNameOfClassName(c.ClassName), c.Property) << c.ClassName;

  EXPECT_EQ(Tkv2DSpline::StaticClassInfo().GetPropertyName(), "hSpline");
  EXPECT_EQ(Tkv2DSpline::StaticClassInfo().GetXMLName(), "csthSpline");
  // The article follows the first letter of the property name: "an Ellipse" but "a Line".
  EXPECT_EQ(TkvDXFEllipse().XMLDescription(), "Represents an Ellipse in a Drawing Database.");
  EXPECT_EQ(TkvDXFLine().XMLDescription(), "Represents a Line in a Drawing Database.");
  TkvDXFSubLine sub;
  EXPECT_EQ(sub.GetPropertyName(), "SubLine");
  // Without an override, the string value of an object is its property name.
  EXPECT_EQ(sub.GetStrValue(), "SubLine");
  EXPECT_TRUE(sub.ClassInfo().InheritsFrom(TkvDXFLine::StaticClassInfo()));
  EXPECT_FALSE(TkvDXFLine::StaticClassInfo().InheritsFrom(sub.ClassInfo()));
  // The virtual constructor makes the most derived class.
  std::unique_ptr<TkvObject> made = TkvDXFSubLine::StaticClassInfo().Create();
  ASSERT_TRUE(made);
  EXPECT_EQ(&made->ClassInfo(), &TkvDXFSubLine::StaticClassInfo());
}

TEST(Properties, RegistryLookupsWithDuplicates) {
  // The lookups must give the same answers whether the classes were sorted after being added or
  // not.
  for (bool sortAfter : {false, true}) {
    TkvGlobalkvTypes types;
    types.Sort(); // sorted once while empty, as at start-up
    types.AddClass(Tkv2DSpline::StaticClassInfo());
    types.AddClass(TkvDXFLine::StaticClassInfo());
    types.AddClass(TkvCADLine::StaticClassInfo());
    types.AddClass(TkvDXFEllipse::StaticClassInfo());
    if (sortAfter) types.Sort();
    EXPECT_EQ(types.GetCount(), 4);
    // Both duplicates stay; the first registered wins.
    EXPECT_EQ(types.GetClass("LINE"), &TkvDXFLine::StaticClassInfo());
    EXPECT_EQ(types.GetClass("line"), &TkvDXFLine::StaticClassInfo());
    EXPECT_EQ(types.GetClass("hspline"), &Tkv2DSpline::StaticClassInfo());
    EXPECT_EQ(types.GetClass("Circle"), nullptr);
    // This lookup takes the XML name, so the prefix cst is required while case is ignored; "Line"
    // alone finds nothing.
    EXPECT_EQ(types.GetClassByName("CSTLINE"), &TkvDXFLine::StaticClassInfo());
    EXPECT_EQ(types.GetClassByName("cstEllipse"), &TkvDXFEllipse::StaticClassInfo());
    EXPECT_EQ(types.GetClassByName("Line"), nullptr);
    EXPECT_EQ(types.GetClassByName(""), nullptr);
  }
  // Stable sort: equal names keep registration order, whatever came between.
  TkvGlobalkvTypes types;
  types.AddClass(TkvCADLine::StaticClassInfo());
  types.AddClass(Tkv2DSpline::StaticClassInfo());
  types.AddClass(TkvDXFLine::StaticClassInfo());
  types.Sort();
  // Names are held in lower case, and hspline sorts before line. The two Line classes then fill
  // positions 1 and 2 in the order they were added.
  EXPECT_EQ(types.GetName(0), "hspline");
  EXPECT_EQ(types.GetClassAt(1), &TkvCADLine::StaticClassInfo());
  EXPECT_EQ(types.GetClassAt(2), &TkvDXFLine::StaticClassInfo());
  EXPECT_EQ(types.GetClass("LINE"), &TkvCADLine::StaticClassInfo());
  EXPECT_EQ(types.GetClassByName("cstLine"), &TkvCADLine::StaticClassInfo());
}

TEST(Properties, GlobalRegistryAndKinds) {
  // Adds to the process-wide registry, where FindClassByName looks. Another test adds the same
  // class again, which is harmless because the first entry wins.
  GlobalkvTypes().AddClass(TkvDXFEllipse::StaticClassInfo());
  EXPECT_EQ(TkvObject::FindClassByName("CSTELLIPSE"), &TkvDXFEllipse::StaticClassInfo());

  TkvDXFLine line;
  EXPECT_EQ(line.GetEnumType(), opObject);
  TkvGlobalkvObjectsInfo kinds;
  kinds.AddInfo(TkvDXFLine::StaticClassInfo(), opWidth);
  kinds.AddInfo(TkvDXFEllipse::StaticClassInfo(), opHeight);
  // A second entry for the same class does not replace the first, so opWidth is still reported
  // below.
  kinds.AddInfo(TkvDXFLine::StaticClassInfo(), opUsable);
  ASSERT_NE(kinds.GetInfo(TkvDXFLine::StaticClassInfo()), nullptr);
  EXPECT_EQ(kinds.GetInfo(TkvDXFLine::StaticClassInfo())->ObjType, opWidth);
  EXPECT_EQ(kinds.GetInfo(TkvDXFEllipse::StaticClassInfo())->ObjType, opHeight);
  // The kind lookup wants the exact class; a subclass does not inherit the entry of its parent.
  EXPECT_EQ(kinds.GetInfo(TkvDXFSubLine::StaticClassInfo()), nullptr);

  TkvGlobalkvObjects owned;
  // The list takes ownership through the unique_ptr, unlike the plain pointer lists used for
  // properties.
  owned.Add(std::make_unique<TkvDXFLine>());
  owned.Add(std::make_unique<TkvDXFLine>());
  EXPECT_EQ(owned.GetCount(), 2);
  owned.ClearFull();
  EXPECT_EQ(owned.GetCount(), 0);
}

TEST(Properties, PropertyLists) {
  TkvDXFLine line;
  TkvDXFSubLine sub;
  TkvDXFEllipse ellipse;
  std::vector<TkvObject*> list;
  // opAddIfNotExist compares classes, not addresses. The list ends as line, sub, ellipse, line,
  // because opAdd appends without looking.
  TkvListObject::AddProperty(list, &line, opAddIfNotExist);
  TkvListObject::AddProperty(list, &line, opAddIfNotExist);
  // A subclass is not the same class.
  TkvListObject::AddProperty(list, &sub, opAddIfNotExist);
  TkvListObject::AddProperty(list, &ellipse, opAdd);
  TkvListObject::AddProperty(list, &line, opAdd);
  ASSERT_EQ(list.size(), 4u);
  // Both line entries go, while the subclass object stays. The list does not own its objects: they
  // live on the stack here, and line is used again further down.
  TkvObject::RemoveProperty(list, TkvDXFLine::StaticClassInfo());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], &sub);
  EXPECT_EQ(list[1], &ellipse);

  TkvValueProp value;
  value.Value = "42";
  std::vector<TkvObject*> copies;
  TkvObject* copy = TkvListObject::AddPropertyCopy(copies, value);
  // The vector holds a plain pointer, so the caller has to free the copy; this owner does it even
  // when a later assertion leaves the test.
  std::unique_ptr<TkvObject> owner(copy);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(copy, &value);
  EXPECT_EQ(&copy->ClassInfo(), &TkvValueProp::StaticClassInfo());
  EXPECT_EQ(copy->GetStrValue(), "42");

  EXPECT_TRUE(line.IsSameValue(&line));
  EXPECT_FALSE(line.IsSameValue(&sub));
  // TkvValueProp does not override the comparison, and the version in TkvObject throws. The line
  // above works because TkvListObject supplies its own.
  EXPECT_THROW(value.IsSameValue(&value), EAbstractError);
}

// ---- the XML protocol ---------------------------------------------------------------------------

#include "foundation/kvXMLNodes.h"

namespace {

// Records what FromXML hands to it; stops at an attribute named "Stop" (resolved as a property).
class TkvDXFRecorder : public TkvListObject {
  KV_OBJECT_CLASS(TkvDXFRecorder)
  std::vector<std::string> Seen;
  int AfterCount = 0;
  // The property id at which FromXMLAttrib answers 1. Names without an id are reported as errors
  // and do not reach the handler, so the initial 0 stops nothing in these tests.
  uint8_t StopId = 0;
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode*,
                        uint8_t AKind) override {
    // An entry reads kind:name:id, with the class name added when the name resolved to a class.
    // Kind 0 is an attribute and 1 a child element.
    Seen.push_back(std::to_string(AKind) + ":" + ANode->GetName() + ":" + std::to_string(AId.Id) +
                   (AId.IdClass ? ":" + AId.IdClass->GetClassName() : std::string()));
    // Zero lets the reading go on; another value ends it and becomes the result of FromXML.
    return AId.Id == StopId ? 1 : 0;
  }
  int32_t FromXMLChildren(TkvNodeSample* ANode, IkvResultNode*) override {
    Seen.push_back("children:" + ANode->GetName());
    return 0;
  }
  // Counts the calls, which shows both that a finished read ends here and that a stopped one does
  // not.
  void AfterFromXML() override { ++AfterCount; }
  int32_t ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) override {
    // The inherited writer runs first, then the extra attribute is added to the same node.
    TkvListObject::ToXMLNode(ANode, AMode);
    ANode->AddAttribNV("Name", "rec");
    return 0;
  }
};
KV_OBJECT_CLASS_IMPL(TkvDXFRecorder, TkvListObject)

std::vector<std::pair<std::string, std::string>> Errors(const TkvNode& AResult) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int32_t i = 0; i < AResult.GetChildNodesCount(); ++i) {
    TkvNodeSample* e = AResult.GetChildNode(i);
    EXPECT_EQ(e->GetName(), "Error");
    TkvNodeSample* msg = e->GetAttributeByName("Message");
    TkvNodeSample* pos = e->GetAttributeByName("Position");
    // A missing message turns into "?" so that it fails the comparison visibly, while a missing
    // position is legal and stays empty.
    out.emplace_back(msg ? msg->GetValue() : "?", pos ? pos->GetValue() : "");
  }
  return out;
}

} // namespace

TEST(PropertiesXML, WriteBindsTheNode) {
  TkvNode root;
  root.SetName("root");
  TkvDXFRecorder rec;
  // ToXML adds a child named after the class to the given parent, links it to the object as its
  // entity and lets ToXMLNode fill it. Without a parent there is nowhere to write, and the result
  // is null.
  TkvNode* node = rec.ToXML(&root, {});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetName(), "cstRecorder");
  EXPECT_EQ(node->GetEntity(), &rec);
  EXPECT_EQ(root.GetChildNodesCount(), 1);
  ASSERT_NE(node->GetAttributeByName("Name"), nullptr);
  EXPECT_EQ(rec.ToXML(nullptr, {}), nullptr);
}

TEST(PropertiesXML, ReadReportsUnsupportedNodes) {
  GlobalkvTypes().AddClass(TkvDXFEllipse::StaticClassInfo());
  // The id is looked up instead of written as a number, so the test keeps working if the property
  // table is reordered.
  const uint8_t nameId = GetXMLIdByName("Name");
  ASSERT_NE(nameId, 0);

  TkvNode source;
  source.SetName("cstRecorder");
  source.AddAttribNV("Name", "x");
  TkvNodeAttrib* bogus = source.AddAttribNV("Bogus", "1");
  bogus->SetPosition({7, 3});
  // SubEntities is accepted as a child element, where it goes to FromXMLChildren, but not as an
  // attribute. The same name is used in both places to show the difference.
  source.AddAttribNV("SubEntities", "1");
  source.AddChildNV("cstEllipse");
  source.AddChildNV("SubEntities");
  source.AddChildNV("NoSuchChild");

  TkvNode result;
  result.SetName("Result");
  TkvResultNode sink(&result);
  TkvDXFRecorder rec;
  // Unsupported nodes are reported but do not fail the read: the result stays 0 and AfterFromXML
  // still runs.
  EXPECT_EQ(rec.FromXML(&source, &sink), 0);
  EXPECT_EQ(rec.AfterCount, 1);
  EXPECT_EQ(rec.Seen,
            (std::vector<std::string>{"0:Name:" + std::to_string(nameId),
                                      "1:cstEllipse:214:TkvDXFEllipse", "children:SubEntities"}));
  const auto errors = Errors(result);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].first, "Unsupported Attribute Bogus");
  EXPECT_FALSE(errors[0].second.empty());
  // Line and column are searched for separately, which leaves the exact layout of the position
  // text open.
  EXPECT_NE(errors[0].second.find('7'), std::string::npos);
  EXPECT_NE(errors[0].second.find('3'), std::string::npos);
  EXPECT_EQ(errors[1].first, "Unsupported Attribute SubEntities");
  // This attribute was given no position, so the error carries none.
  EXPECT_EQ(errors[1].second, "");
  EXPECT_EQ(errors[2].first, "Unsupported Child NoSuchChild");

  // Without a result nothing is reported, and reading still goes on.
  TkvDXFRecorder quiet;
  EXPECT_EQ(quiet.FromXML(&source, nullptr), 0);
  EXPECT_EQ(quiet.Seen.size(), 3u);
}

TEST(PropertiesXML, HandlerStopsBeforeTheChildren) {
  TkvNode source;
  source.SetName("cstRecorder");
  source.AddAttribNV("Name", "x");
  source.AddAttribNV("Bogus", "1");
  source.AddChildNV("SubEntities");
  TkvNode result;
  TkvResultNode sink(&result);
  TkvDXFRecorder rec;
  // Name comes first in the source, so reading ends before Bogus is examined. That is why the
  // result node stays empty although Bogus would be an error.
  rec.StopId = GetXMLIdByName("Name");
  EXPECT_EQ(rec.FromXML(&source, &sink), 1);
  EXPECT_EQ(rec.Seen.size(), 1u);
  EXPECT_EQ(rec.AfterCount, 0);
  EXPECT_EQ(result.GetChildNodesCount(), 0);
}

TEST(PropertiesXML, ErrorMessages) {
  TkvNode result;
  TkvNode source;
  source.SetName("Thing");
  // A nonzero code selects a fixed text, whatever the node is called. Code 0 instead builds the
  // message from the node's name, as the check after the loop shows.
  struct {
    uint8_t Code;
    std::string_view Message;
  } cases[] = {{1, "The lineweight value is out of range."},
               {4, "value error"},
               {6, "Not the correct name."},
               {197, "The globalwidth value is out of range."}};
  for (const auto& c : cases)
    EXPECT_EQ(TkvListObject::XMLErrorMessage(1, c.Code, &source), c.Message);
  EXPECT_EQ(TkvListObject::XMLErrorMessage(1, 0, &source), "Unsupported Child Thing");
  // For an attribute, code 8 gives the name held in entry 8 of the property table.
  EXPECT_EQ(TkvListObject::XMLErrorMessage(0, 8, &source), XMLPropertyTable[8].Name);
  // Only elements and attributes are reported.
  TkvNodeComment comment;
  TkvListObject::AddXMLError(&result, 0, 0, &comment);
  // A null result is accepted and the error is dropped, which lets FromXML run without a sink.
  TkvListObject::AddXMLError(nullptr, 0, 0, &source);
  EXPECT_EQ(result.GetChildNodesCount(), 0);
  TkvListObject::AddXMLError(&result, 1, 4, &source);
  EXPECT_EQ(result.GetChildNodesCount(), 1);
}
