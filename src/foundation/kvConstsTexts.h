/*
 * Holds the user-visible messages together with the keyword tables for entity, arrow, dictionary
 * and ACIS names. Everything is a compile-time constant with static lifetime, so the views can be
 * kept and used even by code that runs during start-up. Some messages are printf-style patterns
 * and need their argument filled in before display. The tables have fixed sizes: an extra entry
 * fails to compile, but a missing one silently leaves an empty view at the end. Table strings are
 * data that must match file contents, so their spelling and case matter.
 */
#pragma once
// The engine's message texts and the name tables that readers and writers share.
#include <array>
#include <string_view>

#include "foundation/kvConstsEnums.h"

// Error messages.
inline constexpr std::string_view sDWGFileHeaderCorrupted = "DWG file header is corrupted";
inline constexpr std::string_view sDWGDecompressError =
    "Unexpected error has occurred while DWG file decompressing";
inline constexpr std::string_view sDWG2007HeaderError = "Error in DWG 2007 header";
inline constexpr std::string_view sDWGCorrupted = "DWG is corrupted";
inline constexpr std::string_view sConverterNotInitialized = "Converter is not initialized";
inline constexpr std::string_view sCADImageNotInitialized = "CADImage is not initialized";
inline constexpr std::string_view sXMLVersionNotSupported =
    "Quarnelworks XML version is not supported";
inline constexpr std::string_view sHatchNotCreated = "Hatch was not created";
inline constexpr std::string_view sFileNotFound = "File not found";
inline constexpr std::string_view sInvalidGuid = "Invalid Guid";
inline constexpr std::string_view sInvalidIndex = "Invalid Index";
inline constexpr std::string_view sInvalidHandle = "Invalid Handle";
inline constexpr std::string_view sFileNotLoad = "File not load";
inline constexpr std::string_view sIncorrectCommandFormat = "Incorrect command format";
inline constexpr std::string_view sMainApplicationNil = "MainApplication nil";
inline constexpr std::string_view sEntityNotFound = "Entity not found";
inline constexpr std::string_view sEntitiesNotSelected = "Entities not selected";
inline constexpr std::string_view sAttributePointNotFound = "Attrubute Point not found";
inline constexpr std::string_view sDataSegmentNotInitialized =
    "Data segment file in not initialized";
inline constexpr std::string_view sIndexesHeaderReadError = "Indexes header read error";
inline constexpr std::string_view sSegmentIndexInvalid = "Segment index is invalid";
// The %s takes a string argument. A view cannot be passed directly to a C-style variadic
// formatter; it needs a null-terminated pointer.
inline constexpr std::string_view sUnsupportedCompilerVersion =
    "Unsupported compiler version for DWG %s";
inline constexpr std::string_view sEncryptedByPassword = "Encrypted by password";
inline constexpr std::string_view sSATBinaryError = "Error SAT binary code";
inline constexpr std::string_view sCameraStyleNotSupported =
    "Selected Camera Style is not supported";
inline constexpr std::string_view sCannotCreateGLBitmap = "Cannot create GLBitmap";
inline constexpr std::string_view sGroupNotSupported = "Group is not supported";
// The %d takes an int; the text handles singular and plural by itself.
inline constexpr std::string_view sTrianglesCount = "%d triangle(s)";
// The one %s stands inside escaped quotes. The adjacent literals join without a separator, so the
// trailing space after Display is what keeps the two words of the menu name apart.
inline constexpr std::string_view sExportNeeds3DView =
    "Export to \"%s\" file is possible only if 3D View mode is active.\r\nChange \"Display "
    "View\" to any 3D mode and try again.";
inline constexpr std::string_view sFileNameNotSpecified = "Filename is not specified!";
inline constexpr std::string_view sMeshBuilderNotLoaded = "MeshBuilder.dll Cannot be loaded!";

// Engine messages.
inline constexpr std::string_view sLoadingEntities = "Loading entities...";
inline constexpr std::string_view sLoadingFile = "Loading file...";
inline constexpr std::string_view sFileAnalysing = "Performing file analysing";
inline constexpr std::string_view sFileCleaning = "Performing file cleaning";
inline constexpr std::string_view sPage = "Page";
inline constexpr std::string_view sBlockSizeError = "Block size error";
inline constexpr std::string_view sRSDecoderError = "RS decoder error. DWG file is corrupted!";
// The %d is the limit itself, not the number of errors met.
inline constexpr std::string_view sTooManyErrors = "The number of errors cannot be more than %d";
// The same address is written out again in sProducerLine, so a change has to be made in both.
inline constexpr std::string_view sMakerWebAddress = "https://kvdraw.example.org";
// Written by the CAD writers as the drawing's comment.
inline constexpr std::string_view sProducerLine = "Created by kvdraw https://kvdraw.example.org";
inline constexpr std::string_view sUnknown = "UNKNOWN";
// Has no placeholder and ends in a colon: the version ID is appended after it, as with the next
// message.
inline constexpr std::string_view sUnsupportedNewDWGVersion = "Unsupported new DWG version ID:";
inline constexpr std::string_view sUnsupportedOldDWGVersion = "Unsupported old DWG version ID:";
inline constexpr std::string_view sUnsupportedVersion = "Unsuported version";
inline constexpr std::string_view sHatchMemoryLimit = "Hatch Memory Limit";
inline constexpr std::string_view sHatchTimeLimit = "Hatch Time Limit";
inline constexpr std::string_view sIncorrectLayerName = "Incorrect Layer Name";
inline constexpr std::string_view sEnterFirstPoint = "Enter first point";
inline constexpr std::string_view sEnterPoint = "Enter point";
inline constexpr std::string_view sEnterNextPoint = "Enter next point";
inline constexpr std::string_view sLispCastAsBool = "Lisp casting error: AsBool";
inline constexpr std::string_view sLispCastAsInteger = "Lisp casting error: AsInteger";
inline constexpr std::string_view sLispCastAsList = "Lisp casting error: AsList";
inline constexpr std::string_view sLispCastAsReal = "Lisp casting error: AsReal";
inline constexpr std::string_view sLispTooFewArguments = "Error: too few arguments";
inline constexpr std::string_view sLispTooManyArguments = "Error: too many arguments";
inline constexpr std::string_view sLispNoFunctionDefinition = "Error: no function definition";

// Names of gtCurved .. gtInvSpherical; GradientNames[Type - gtCurved].
inline constexpr std::array<std::string_view, 9> GradientNames{
    "CURVED",    "CYLINDER",    "HEMISPHERICAL",    "LINEAR",      "SPHERICAL",
    "INVCURVED", "INVCYLINDER", "INVHEMISPHERICAL", "INVSPHERICAL"};

// By TkvGroupType.
inline constexpr std::array<std::string_view, 3> EntityGroupNames{"", "BTI", "SVG"};

inline constexpr std::string_view sBTITemplates = "TEMPLATES";
inline constexpr std::string_view sBTIAreasOfFile = "AREAS OF FILE";
inline constexpr std::string_view sBTITemplatesOfFile = "TEMPLATES OF FILE";
inline constexpr std::string_view sBTIIncorrectBlockPattern = "Incorrect blockpattern";
// Positions are not TbtiEntity ordinals: "ELEMENT" is at 4, where the enumeration has
// btiComplexBroad. Going from one to the other needs an explicit mapping.
inline constexpr std::array<std::string_view, 16> BTIEntityNames{
    "UNKNOW",         "DIMCONSTRUCTION", "CONSTRUCTION",   "COMPLEX",
    "ELEMENT",        "COMPLEX BROAD",   "COMPLEX LINEAR", "ELEMENT BROAD",
    "ELEMENT LINEAR", "ELEMENT CARVED",  "AREA OBJECTS",   "AREAS UNION",
    "LABEL",          "DIMLABEL",        "BLOCK PATTERN",  "ELEMENT MODIFIER"};

// Arrow block names by arrow kind -1..20; -1 (none) and unknown kinds give the empty name.
struct TkvArrowBlockNames {
  // First and Last fix the table size: 20 - (-1) + 1 = 22 names. Adding an arrow kind means
  // raising Last, the array size and the list together.
  static constexpr int First = -1;
  static constexpr int Last = 20;
  static constexpr std::array<std::string_view, 22> Names{
      "",           "_CLOSEDFILLED", "_CLOSEDBLANK", "_CLOSED",      "_DOT",
      "_ARCHTICK",  "_OBLIQUE",      "_OPEN",        "_ORIGIN",      "_ORIGIN2",
      "_OPEN90",    "_OPEN30",       "_DOTSMALL",    "_DOTBLANK",    "_SMALL",
      "_BOXBLANK",  "_BOXFILLED",    "_DATUMBLANK",  "_DATUMFILLED", "_INTEGRAL",
      "_USERARROW", "_NONE"};
  // The range test comes before the subtraction, so an unknown kind never reads outside the array.
  // Kind 0 gives Names[1], "_CLOSEDFILLED"; kind 20 gives Names[21], "_NONE"; kind 21 fails the
  // test.
  constexpr std::string_view operator[](int AKind) const {
    return (AKind < First || AKind > Last) ? std::string_view() : Names[AKind - First];
  }
};
// The shared instance lets callers write ArrowBlockNames[Kind] as if it were an array starting at
// -1.
inline constexpr TkvArrowBlockNames ArrowBlockNames{};

// Node kinds of the XML error report.
inline constexpr std::array<std::string_view, 2> XMLErrorNodeKinds{"Attribute", "Child"};

// The first string titles the named objects dictionary itself, the root of a drawing's
// non-graphical objects; the remaining eleven follow it from index 1.
inline constexpr std::array<std::string_view, 12> NamedObjectDictionaries{
    "DICTIONARY (NAMED OBJECTS)",
    "ACAD_GROUP",
    "ACAD_MATERIAL",
    "ACAD_MLINESTYLE",
    "ACAD_LAYOUT",
    "ACAD_SCALELIST",
    "AcDbVariableDictionary",
    "ACAD_MLEADERSTYLE",
    "ACAD_WIPEOUT_VARS",
    "DWGPROPS",
    "ACAD_IMAGE_DICT",
    "ACAD_IMAGE_VARS"};

// ACIS keywords.
inline constexpr std::string_view sACISBinaryFile = "ACIS BinaryFile";
inline constexpr std::string_view sACISBinaryFile2 = "ACIS BinaryFile";
// The literal is cut after each \x04 because a hex escape takes every hex digit that follows: the
// A and C of ACIS, or the d and a of data, would otherwise be swallowed into the escape. The
// length 19 is 3 + 2 + 2 + 2 + 4 + 2 + 4 bytes and must change with the text.
inline constexpr std::string_view sACISEndMarker{"End\x0E\x02of\x0E\x04"
                                                 "ACIS\x0D\x04"
                                                 "data",
                                                 19};
inline constexpr std::array<std::string_view, 4> ACISCurveKinds{"ellipse-curve", "intcurve-curve",
                                                                "straight-curve", "helix"};
inline constexpr std::array<std::string_view, 5> ACISSubCurveKinds{"exact", "par", "surf", "bld",
                                                                   "blend"};
// Torus stands before sphere here but after it in TkvBrepEntities, so an index into this table
// cannot be turned into that enumeration by adding an offset.
inline constexpr std::array<std::string_view, 5> ACISSurfaceKinds{
    "cone-surface", "plane-surface", "torus-surface", "sphere-surface", "spline-surface"};
inline constexpr std::array<std::string_view, 4> ACISIntCurveKinds{"exactcur", "surfintcur",
                                                                   "int_int_cur", "exact_int_cur"};
inline constexpr std::array<std::string_view, 2> ACISSplineSurfaceKinds{"exactsur", "sweepsur"};
inline constexpr std::array<std::string_view, 3> ACISClosureWords{"open", "closed", "periodic"};
// The first three words keep the order of ACISClosureWords, so indexes 0 to 2 mean the same in
// both; only index 3 is extra.
inline constexpr std::array<std::string_view, 4> ACISClosureWordsEx{"open", "closed", "periodic",
                                                                    "unknown"};
// Here nurbs is the rational form, with a weight for each control point, and nubs the form without
// weights.
inline constexpr std::array<std::string_view, 3> ACISBSplineForms{"nullbs", "nurbs", "nubs"};
inline constexpr std::array<std::string_view, 4> ACISSingularityWords{"none", "low", "high",
                                                                      "both"};

// Default header strings.
inline constexpr std::string_view sDefaultLayerName = "0";
// Not a line type of its own: an entity with this name takes the line type of its layer.
inline constexpr std::string_view sDefaultLineTypeName = "BYLAYER";
inline constexpr std::string_view sDefaultStyleName = "STANDARD";
