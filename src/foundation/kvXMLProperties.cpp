/*
 * Holds the fixed vocabulary of XML properties and of value types, and finds a property's number
 * from its name. A property's number is its position in the table, so going from number to name is
 * plain indexing. The other way goes through a sorted list of lower-cased names, which is made
 * from the property table by the first lookup that needs it and then kept, unchanged, for later
 * ones. Zero stands for no property on both ways: row 0 has an empty name, is left out of the
 * list, and is the answer when a name is not found.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/kvConsts.h"
#include "platform/Text.h"

// The position of a row is the property's number, which the name lookup hands out, so rows may not
// be moved, inserted or removed without renumbering those behind them: a row put in before Layer
// would turn its 4 into 5. The numbers at the line ends only repeat the position and have to be
// kept in step by hand. Too many rows for XMLPropertyCount do not compile, but too few do, and
// leave value-initialised rows at the end. Names that differ only in the case of their letters
// count as the same name for the lookup.
const std::array<TkvXMLPropertyInfo, XMLPropertyCount> XMLPropertyTable{{
    {"", dtUndefined, ""},
    {"LineWeight", dtDouble, "Line Weight in mm"}, // 1
    {"Flags", dtInteger,
     "Flags are not suggested for usage. They have different meanings for particular entities, "
     "most of them are represented also directly via other attributes."},                    // 2
    {"LineTypeScale", dtDouble, "Line type scale of the entity"},                            // 3
    {"Layer", dtEntName, "Layer of the entity"},                                             // 4
    {"LineType", dtEntName, "Line type of the entity"},                                      // 5
    {"Name", dtString, "Name of the object"},                                                // 6
    {"Handle", dtEntHandle, "Handle of the object"},                                         // 7
    {"SubEntities", dtList, "Child entities of the object"},                                 // 8
    {"Color", dtColorCAD, "Color specified with TkvColorCAD"},                               // 9
    {"Visible", dtBool, "Visibility of the entity"},                                         // 10
    {"Locked", dtBool, "Locked state of the layer"},                                         // 11
    {"Point", dtTFPoint, "Main point of the entity"},                                        // 12
    {"BasePoint", dtTFPoint, "Base point of the block"},                                     // 13
    {"Bulge", dtDouble, "Bulge of the vertex: the tangent of a quarter of the arc angle"},   // 14
    {"StartWidth", dtDouble, "Start width of the segment"},                                  // 15
    {"EndWidth", dtDouble, "End width of the segment"},                                      // 16
    {"Point1", dtTFPoint, "Second point of the entity"},                                     // 17
    {"Length", dtDouble, "Length of the entity"},                                            // 18
    {"BlockName", dtEntName, "Name of the block"},                                           // 19
    {"Extrusion", dtTFPoint, "Extrusion direction of the entity"},                           // 20
    {"Angle", dtDouble, "Angle in degrees"},                                                 // 21
    {"Scale", dtDouble, "Scale factor"},                                                     // 22
    {"Attribs", dtList, "Attributes of the insert"},                                         // 23
    {"Height", dtDouble, "Height of the text or entity"},                                    // 24
    {"Rotation", dtDouble, "Rotation angle in degrees"},                                     // 25
    {"ObliqueAngle", dtDouble, "Oblique angle of the text in degrees"},                      // 26
    {"Text", dtString, "Text string"},                                                       // 27
    {"StyleName", dtString, "Name of the text style"},                                       // 28
    {"Tag", dtString, "Tag of the attribute"},                                               // 29
    {"Value", dtString, "Value of the attribute or item"},                                   // 30
    {"ArrowSize", dtDouble, "Size of the arrow"},                                            // 31
    {"Point2", dtTFPoint, "Third point of the entity"},                                      // 32
    {"Point3", dtTFPoint, "Fourth point of the entity"},                                     // 33
    {"ControlPoints", dtFPoints2DOr3D, "Control points of the spline"},                      // 34
    {"Count", dtInteger, "Number of items"},                                                 // 35
    {"KnotsPoints", dtFPoints2DOr3D, "Knot values of the spline"},                           // 36
    {"Weights", dtSingles, "Weights of the control points"},                                 // 37
    {"FitPoints", dtFPoints2DOr3D, "Fit points of the spline"},                              // 38
    {"StartTangentVector", dtTFPoint, "Start tangent vector of the spline"},                 // 39
    {"EndTangentVector", dtTFPoint, "End tangent vector of the spline"},                     // 40
    {"Degree", dtDouble, "Degree of the spline"},                                            // 41
    {"Knot", dtDouble, "Knot value"},                                                        // 42
    {"Weight", dtDouble, "Weight of a control point"},                                       // 43
    {"Radius", dtDouble, "Radius of the circle or arc"},                                     // 44
    {"CircleLength", dtDouble, "Circumference of the circle"},                               // 45
    {"Area", dtDouble, "Area of the entity"},                                                // 46
    {"EndAngle", dtDouble, "End angle in degrees"},                                          // 47
    {"StartAngle", dtDouble, "Start angle in degrees"},                                      // 48
    {"RadPt", dtTFPoint, "Radius point of the dimension"},                                   // 49
    {"Ratio", dtDouble, "Ratio of the minor axis to the major axis"},                        // 50
    {"LineAngle", dtDouble, "Angle of the pattern line in degrees"},                         // 51
    {"Offset", dtTFPoint, "Offset of the pattern line"},                                     // 52
    {"IsSolid", dtBool, "True when the hatch is a solid fill"},                              // 53
    {"Lines", dtList, "Pattern lines of the hatch"},                                         // 54
    {"Dash", dtDouble, "Dash length of the pattern line"},                                   // 55
    {"StartPoint", dtTFPoint, "Start point"},                                                // 56
    {"EndPoint", dtTFPoint, "End point"},                                                    // 57
    {"CenterPoint", dtTFPoint, "Center point"},                                              // 58
    {"EndParam", dtTFPoint, "End parameter of the ellipse"},                                 // 59
    {"StartParam", dtTFPoint, "Start parameter of the ellipse"},                             // 60
    {"MajorPoint", dtTFPoint, "End point of the major axis relative to the center"},         // 61
    {"ColumnCount", dtInteger, "Number of columns"},                                         // 62
    {"RowCount", dtInteger, "Number of rows"},                                               // 63
    {"ColSpacing", dtDouble, "Spacing between columns"},                                     // 64
    {"RowSpacing", dtDouble, "Spacing between rows"},                                        // 65
    {"RectWidth", dtDouble, "Width of the reference rectangle of the MText"},                // 66
    {"TextValue", dtString, "Text value of the dimension"},                                  // 67
    {"HatchName", dtString, "Name of the hatch pattern"},                                    // 68
    {"SolidFill", dtBool, "True when the hatch is filled"},                                  // 69
    {"Width", dtDouble, "Width"},                                                            // 70
    {"Elevation", dtTFPoint, "Elevation of the entity"},                                     // 71
    {"PatternAngle", dtDouble, "Angle of the hatch pattern in degrees"},                     // 72
    {"PatternScale", dtDouble, "Scale of the hatch pattern"},                                // 73
    {"FileName", dtString, "Name of the file"},                                              // 74
    {"DimScaleOverall", dtDouble, "Overall scale of the dimension"},                         // 75
    {"Justify", dtInteger, "Justification of the text"},                                     // 76
    {"Start", dtTFPoint, "Start point of the helix"},                                        // 77
    {"Turns", dtDouble, "Number of turns of the helix"},                                     // 78
    {"TurnHeight", dtDouble, "Height of one turn of the helix"},                             // 79
    {"Clockwise", dtBool, "True when the helix turns clockwise"},                            // 80
    {"ACADVer", dtString, "Header variable. The AutoCAD drawing database version number"},   // 81
    {"CodePage", dtString, "Header variable. Drawing code page"},                            // 82
    {"TextStyle", dtString, "Header variable. Current text style name"},                     // 83
    {"CLayer", dtString, "Header variable. Current layer name"},                             // 84
    {"CELType", dtString, "Header variable. Current line type name"},                        // 85
    {"CEColor", dtColorCAD, "Header variable. Current entity color"},                        // 86
    {"CELTScale", dtDouble, "Header variable. Current entity line type scale"},              // 87
    {"CELWeight", dtDouble, "Header variable. Current entity line weight"},                  // 88
    {"DimStyle", dtString, "Header variable. Current dimension style name"},                 // 89
    {"DIMTXSTY", dtString, "Dimension text style"},                                          // 90
    {"DimBlk", dtEntName, "Arrow block name"},                                               // 91
    {"DimBlk1", dtEntName, "First arrow block name"},                                        // 92
    {"DimBlk2", dtEntName, "Second arrow block name"},                                       // 93
    {"DimRBlk", dtEntName, "Leader arrow block name"},                                       // 94
    {"DimAlt", dtBool, "Alternate unit dimensioning is performed if nonzero"},               // 95
    {"DimAltF", dtDouble, "Alternate unit scale factor"},                                    // 96
    {"DimAPost", dtString, "Suffix of alternate dimensions"},                                // 97
    {"DimAsz", dtDouble, "Dimension line and arrowhead size"},                               // 98
    {"DimSah", dtBool, "Use separate arrow blocks if nonzero"},                              // 99
    {"DimCen", dtDouble, "Size of center mark or lines"},                                    // 100
    {"DimClrD", dtColorCAD, "Dimension line color"},                                         // 101
    {"DimClrE", dtColorCAD, "Dimension extension line color"},                               // 102
    {"DimClrT", dtColorCAD, "Dimension text color"},                                         // 103
    {"DimSD1", dtBool, "Suppression of the first dimension line"},                           // 104
    {"DimSD2", dtBool, "Suppression of the second dimension line"},                          // 105
    {"DimSE1", dtBool, "Suppression of the first extension line"},                           // 106
    {"DimSE2", dtBool, "Suppression of the second extension line"},                          // 107
    {"DimDec", dtInteger, "Number of decimal places of the dimension text"},                 // 108
    {"DimExe", dtDouble, "Extension line extension"},                                        // 109
    {"DimExo", dtDouble, "Extension line offset"},                                           // 110
    {"DimGap", dtDouble, "Dimension line gap"},                                              // 111
    {"DimLFac", dtDouble, "Linear measurements scale factor"},                               // 112
    {"DimLwD", dtDouble, "Dimension line weight"},                                           // 113
    {"DimLwE", dtDouble, "Extension line weight"},                                           // 114
    {"DimPost", dtString, "General dimensioning suffix"},                                    // 115
    {"DimScale", dtDouble, "Overall dimensioning scale factor"},                             // 116
    {"DimTad", dtInteger, "Text above dimension line if nonzero"},                           // 117
    {"DimTih", dtBool, "Text inside horizontal if nonzero"},                                 // 118
    {"DimTix", dtInteger, "Force text inside extensions if nonzero"},                        // 119
    {"DimToh", dtBool, "Text outside horizontal if nonzero"},                                // 120
    {"DimTxt", dtDouble, "Dimensioning text height"},                                        // 121
    {"EXTMIN", dtTFPoint, "Header variable. X, Y and Z drawing extents lower-left corner"},  // 122
    {"ExtMax", dtTFPoint, "Header variable. X, Y and Z drawing extents upper-right corner"}, // 123
    {"FILLETRAD", dtDouble, "Header variable. Fillet radius"},                               // 124
    {"InsUnits", dtInteger, "Header variable. Default drawing units for blocks"},            // 125
    {"LTScale", dtDouble, "Header variable. Global line type scale"},                        // 126
    {"Measurement", dtInteger, "Header variable. Drawing units: 0 = English; 1 = Metric"},   // 127
    {"PDMODE", dtInteger, "Header variable. Point display mode"},                            // 128
    {"PDSIZE", dtDouble, "Header variable. Point display size"},                             // 129
    {"TextSize", dtDouble, "Header variable. Default text height"},                          // 130
    {"TileMode", dtInteger,
     "Header variable. 1 for the previous release compatibility mode; 0 otherwise"}, // 131
    {"UCSORG", dtTFPoint, "Header variable. Origin of the current UCS"},             // 132
    {"UCSXDir", dtTFPoint, "Header variable. Direction of the current UCS X axis"},  // 133
    {"UCSYDir", dtTFPoint, "Header variable. Direction of the current UCS Y axis"},  // 134
    {"InsBase", dtTFPoint, "Header variable. Insertion base point"},                 // 135
    {"Attmode", dtInteger,
     "Header variable. Attribute visibility: 0 = None 1 = Normal 2 = All"},          // 136
    {"HEADER", dtList, "Header section of the drawing"},                             // 137
    {"TABLES", dtList, "Tables section of the drawing"},                             // 138
    {"BLOCKS", dtList, "Blocks section of the drawing"},                             // 139
    {"ENTITIES", dtList, "Entities section of the drawing"},                         // 140
    {"OBJECTS", dtList, "Objects section of the drawing"},                           // 141
    {"Pattren", dtList, "Hatch pattern"},                                            // 142
    {"Pattrens", dtList, "Hatch patterns"},                                          // 143
    {"Boundary", dtList, "Boundary path of the hatch"},                              // 144
    {"Boundaries", dtList, "Boundary paths of the hatch"},                           // 145
    {"PSpaceCenter", dtTFPoint, "Center point of the viewport in paper space"},      // 146
    {"MSpaceCenter", dtTFPoint, "View center point of the viewport in model space"}, // 147
    {"ViewDirection", dtTFPoint, "View direction from the target"},                  // 148
    {"ViewTarget", dtTFPoint, "View target point"},                                  // 149
    {"PSpaceWidth", dtDouble, "Width of the viewport in paper space"},               // 150
    {"PSpaceHeight", dtDouble, "Height of the viewport in paper space"},             // 151
    {"FrontClipPlane", dtDouble, "Front clipping plane offset from the target"},     // 152
    {"BackClipPlane", dtDouble, "Back clipping plane offset from the target"},       // 153
    {"MSpaceHeight", dtDouble, "View height in model space"},                        // 154
    {"ViewTwistAngle", dtDouble, "View twist angle in degrees"},                     // 155
    {"StatusField", dtInteger, "Viewport status field"},                             // 156
    {"ThisID", dtInteger, "Viewport ID"},                                            // 157
    {"ClippingBoundaryHandle", dtHandle, "Handle of the clipping boundary entity"},  // 158
    {"ExtData", dtStringInternal, "Extended data of the entity"},                    // 159
    {"HandleSave", dtEntHandle, "Value for alternative access to a Handle"},         // 160
    {"CircleZoomPercent", dtInteger, "Circle zoom percent"},                         // 161
    {"UCSOrigin", dtTFPoint, "Origin of the UCS"},                                   // 162
    {"UCSVP", dtBool, "True when the UCS is saved with the viewport"},               // 163
    {"ViewAspectRatio", dtDouble, "Aspect ratio of the view"},                       // 164
    {"ViewCenterPoint", dtTFPoint, "Center point of the view"},                      // 165
    {"ViewHeight", dtDouble, "Height of the view"},                                  // 166
    {"ImageDef", dtHandle, "Handle of the image definition"},                        // 167
    {"Vertex", dtListItem, "Vertex of the polyline"},                                // 168
    {"Vertexes", dtList, "Vertices of the polyline"},                                // 169
    {"Closed", dtBool, "True when the entity is closed"},                            // 170
    {"Periodic", dtBool, "True when the spline is periodic"},                        // 171
    {"Rational", dtBool, "True when the spline is rational"},                        // 172
    {"PaperSpaceBlock", dtEntName, "Block of the layout"},                           // 173
    {"UVector", dtTFPoint, "U vector of a single pixel of the image"},               // 174
    {"VVector", dtTFPoint, "V vector of a single pixel of the image"},               // 175
    {"Size", dtTFPoint, "Size of the image in pixels"},                              // 176
    {"Calc", dtProcedure, "Recalculates the entity"},                                // 177
    {"Mode", dtInteger, "Mode of the entity"},                                       // 178
    {"Arrowhead", dtBool, "True when the leader has an arrowhead"},                  // 179
    {"LeaderPathType", dtInteger,
     "Leader path type: 0 = straight line segments; 1 = spline"},                      // 180
    {"Properties", dtList, "Properties of the object"},                                // 181
    {"DictValue", dtString, "Value of the dictionary entry"},                          // 182
    {"PScale", dtTFPoint, "Scale of the insert"},                                      // 183
    {"Thickness", dtDouble, "Thickness of the entity"},                                // 184
    {"Frozen", dtBool, "True when the layer is frozen"},                               // 185
    {"FrozenByNewViewPort", dtBool, "True when the layer is frozen in new viewports"}, // 186
    {"XrefLink", dtBool, "True when the object depends on an external reference"},     // 187
    {"IsPlotting", dtBool, "True when the layer is plotted"},                          // 188
    {"BigFont", dtString, "Big font file name"},                                       // 189
    {"FixedHeight", dtDouble, "Fixed text height; 0 when not fixed"},                  // 190
    {"FontName", dtString, "Font name"},                                               // 191
    {"FontStyle", dtInteger, "Font style"},                                            // 192
    {"LastHeightUsed", dtDouble, "Last height used"},                                  // 193
    {"PrimaryFont", dtString, "Primary font file name"},                               // 194
    {"TextGenFlags", dtInteger, "Text generation flags"},                              // 195
    {"WidthFactor", dtDouble, "Width factor of the text"},                             // 196
    {"GlobalWidth", dtDouble, "Constant width of the polyline"},                       // 197
    {"ArrowType", dtByte, "Type of the arrow"},                                        // 198
    {"ArcDefPoint", dtTFPoint, "Point defining the dimension arc"},                    // 199
    {"DefPoint", dtTFPoint, "Definition point of the dimension"},                      // 200
    {"LinDefPoint1", dtTFPoint, "First definition point of the linear dimension"},     // 201
    {"LinDefPoint2", dtTFPoint, "Second definition point of the linear dimension"},    // 202
    {"MiddlePoint", dtTFPoint, "Middle point of the dimension text"},                  // 203
    {"RadDefPoint", dtTFPoint, "Definition point of the radial dimension"},            // 204
    {"Transparency", dtBool, "True when the image has a transparent color"},           // 205
    {"TransparentColor", dtColor, "Transparent color of the image"},                   // 206
    {"Description", dtColor, "Description of the object"},                             // 207
    {"LayoutScale", dtColor, "Scale of the layout"},                                   // 208
    {"ModelScale", dtColor, "Scale of the model"},                                     // 209
    {"Volume", dtDouble, "Volume, for BREP topology"},                                 // 210
    {"Area", dtDouble, "Area, for BREP topology"},                                     // 211
    {"CenterMass", dtTFPoint, "Center of mass, for BREP topology"},                    // 212
    {"OriginalName", dtString, "Original name, for BREP topology"},                    // 213
    {"{14D72A32-CDD2-40A4-BFC3-7D776CE0CA61}", dtUndefined, ""},
}};

// A row holds a type's short name and its description but no type code, so only its position can
// tie it to a type, counted from Undefined at 0: Boolean is 1, Integer is 4, Double is 9 and Guid
// is 30. Changing the order changes what each number names. The size is written out as 31: one row
// more does not compile until it is raised, while one row fewer compiles and leaves the last entry
// value-initialised, with no text of its own.
const std::array<TkvDataTypeInfo, 31> DataTypeNames{{
    {"Undefined", "Undefined value"},
    {"Boolean", "Supports the values True and False. Occupies 8 bits of storage"},
    {"Byte", "Supports positive integers from 0 to 255. Occupies 8 bits of storage"},
    {"Word", "Supports positive integers from 0 to 65535. Occupies 16 bits of storage"},
    {"Integer", "Supports integers from -2147483648 to 2147483647. Occupies 32 bits of storage"},
    {"Int64", "Supports integers from -2^63 to 2^63-1. Occupies 64 bits of storage"},
    {"Color", "Represents color values in range from -$7FFFFFFF-1 to $7FFFFFFF. The last 3 bytes "
              "represents R, G and B values correspondingly"},
    {"Handle", "Direct Handle via $"},
    {"Single", "Supports floating-point values with 7-8 significant digits. Occupies 32 bits of "
               "storage"},
    {"Double", "Supports floating-point values with 15-16 significant digits. Occupies 64 bits "
               "of storage"},
    {"Pointer", "Supports addresses of memory. Not stored in files"},
    {"String", "Supports texts of any length"},
    {"Point", "Supports a point of two integer coordinates"},
    {"F2DPoint", "Supports a point of two floating-point coordinates"},
    {"FPoint", "Supports a point of three floating-point coordinates"},
    {"Rect", "Supports a rectangle of four integer coordinates"},
    {"F2DRect", "Supports a rectangle of four floating-point coordinates"},
    {"FRect", "Supports a box of six floating-point coordinates"},
    {"Version", "Supports a version of major and minor numbers"},
    {"ColorCAD", "Complex type: [0: Index | 1: RGB; Value;]"},
    {"EntHandle", "$handle or @handle"},
    {"EntName", "Supports the name of a named entity"},
    {"List", "Supports a list of child nodes"},
    {"ListItem", "Supports an item of a list"},
    {"StringInternal", "Supports a text in the internal form of the engine"},
    {"Base64", "Supports binary data encoded in base 64"},
    {"Singles", "Supports a list of single-precision floating-point values"},
    {"FPoints2DOr3D", "Supports a list of points of two or three floating-point coordinates"},
    {"Procedure", "A method"},
    {"Parameters", "List of parameters"},
    {"Guid", "Represents a guid identifier"},
}};

namespace {

// Sorted lower-cased names of entries 1..213; a name given twice keeps its first index.
std::vector<std::pair<std::string, uint8_t>> BuildXMLNameLookup() {
  // Each pair owns its lower-cased name, because that spelling exists nowhere in the table and a
  // view of it would outlive the temporary string it came from. The second half is the row's index
  // in XMLPropertyTable, which has to travel with the name, since sorting destroys the link
  // between a pair's place in this list and its place in the table. A sorted vector is enough
  // here: the list is filled once and from then on only searched.
  std::vector<std::pair<std::string, uint8_t>> List;
  // Room for the whole table is a little more than the loop takes, since row 0 and the rows from
  // XMLClassNameId on are not added. With it the vector does not grow while it is filled, so no
  // pair is moved to a new block on the way.
  List.reserve(XMLPropertyCount);
  // Row 0 is skipped because 0 is the answer for an unknown name, and the loop stops before
  // XMLClassNameId so that this row cannot be found by its name. Rows are added in rising index
  // order, which the sort below relies on for names given twice: area goes in with 46 first and
  // with 211 later. The index is narrowed to uint8_t without a check, so the numbers up to
  // XMLClassNameId have to stay within 255; 256 would be stored as 0 and read as not found.
  for (int Id = 1; Id < XMLClassNameId; ++Id)
    List.emplace_back(AsciiLowerCase(XMLPropertyTable[size_t(Id)].Name), uint8_t(Id));
  // The comparison looks at names alone, so pairs with the same name are ties, and a stable sort
  // leaves ties in the order they were added: area with 46 stays ahead of area with 211. With
  // std::sort either could come first, and the number a repeated name yields would be left to
  // chance. The order is that of operator< on the lowered strings, where a shorter name precedes a
  // longer one that begins with it: dimblk, dimblk1, dimblk2. The binary search in GetXMLIdByName
  // uses the same order, so the two comparisons can only be changed together.
  std::stable_sort(List.begin(), List.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  // std::unique only sees repeats that stand next to each other, which is why the sort has to come
  // first. It keeps the first pair of each run, so area stays with 46 and the pair with 211 goes;
  // row 211 can still be read by its number, but not found by its name. The call merely moves the
  // kept pairs to the front and returns where they end. The outer erase then cuts off what is left
  // behind them, which would otherwise remain in the list as stale pairs, out of order.
  List.erase(std::unique(List.begin(), List.end(),
                         [](const auto& A, const auto& B) { return A.first == B.first; }),
             List.end());
  // The local vector is moved out or built in place, so the names are not copied again. From here
  // on the names rise strictly, with no two equal, which is the state the binary search needs.
  // Anything added to the list later in this function would have to go in before the sort, not
  // after it.
  return List;
}

} // namespace

// Gives the row's index in XMLPropertyTable, or 0 when no row from the searched range has that
// name. The answer can be used as an index without a check of its own: 0 leads to the row with an
// empty name and dtUndefined, not to some other property. The case of ASCII letters does not
// matter, so layer, Layer and LAYER all give 4. The whole name has to match: Dim gives 0, although
// many names begin with it. Where the table has a name twice, as with Area, the lower number comes
// back, here 46.
uint8_t GetXMLIdByName(std::string_view Name) {
  // The empty name of row 0 is not in the list, so the search would end in 0 as well. Returning
  // early spares the lowered copy and the search and, when no other name has been asked for yet,
  // the building of the list.
  if (Name.empty()) return 0;
  // The list is built by the first call that gets this far, and only once: when several threads
  // arrive together, one builds it and the others wait until it is complete. After that it is
  // const, so threads can search it at the same time without a lock. XMLPropertyTable has to be
  // filled before that first call, because the names are copied then and not looked at again. If
  // building throws, for instance for lack of memory, the exception goes to the caller and the
  // next call starts the building anew.
  static const std::vector<std::pair<std::string, uint8_t>> Lookup = BuildXMLNameLookup();
  // The name has to be lowered by the same function that lowered the list, or the two would not
  // compare alike. In ASCII the capitals come before the small letters, so an unlowered Layer
  // would be sought ahead of every name that begins with a small letter, and be missed. The result
  // is a string of its own, because Name is only a view and the caller's text must stay as it is.
  // This copy is made on each call that passes the empty test, found or not.
  const std::string Key = AsciiLowerCase(Name);
  // Finds the first pair whose name is not less than Key, halving the range at each step: about
  // eight comparisons for some two hundred names. The comparison takes a pair on the left and a
  // plain string on the right, the order in which lower_bound passes them, so no pair has to be
  // made up around Key. For dimblk3, which is not in the table, the names dimblk, dimblk1 and
  // dimblk2 are all less, and the search stops at the one after them, dimcen.
  const auto It =
      std::lower_bound(Lookup.begin(), Lookup.end(), Key,
                       [](const auto& Item, const std::string& K) { return Item.first < K; });
  // The search gives the place where Key would belong, not proof that it is there, so the name
  // found is compared once more. For dimblk3 the place holds dimcen; without the comparison the
  // answer would be 100, the number of DimCen, instead of 0. A key behind all the names, such as
  // zzz, gives end(), which may not be dereferenced, so that test has to stand first and the &&
  // then skips the other. For layer both tests hold and the second half of the pair, 4, is
  // returned.
  return (It != Lookup.end() && It->first == Key) ? It->second : 0;
}
