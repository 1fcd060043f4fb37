/*
 * Lists the elements of a CGM metafile once, as a macro, and lets both the row enum and the table
 * behind GetCgmElement expand from it, so a row number and its table entry stay in step. For the
 * binary encoding, TkvCGMParameters::TwoToThree splits the two header bytes, FirstTwoParams gives
 * the key and FindElementByClassId the row; for clear text, FindElementByKeyword gives the row
 * straight from the word. Both lookups answer -1 on a miss, which GetCgmElement accepts as a row,
 * so the result can be passed on without a test in between.
 */
#pragma once
// The CGM element table: one row per element of the standard (class, id, clear-text keyword and
// name in words), the two lookups by binary class/id and by keyword, and the split of a binary
// element header. The row number is what the element loop dispatches on.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/kvConstsRecords.h"

// The rows after row 0 in table order: class, id, keyword, name. The name column is data only
// (nothing looks it up) and keeps its spelling.
#define KV_CGM_ELEMENT_ROWS(X)                                                                     \
  X(0, 1, BEGMF, "BEGIN METAFILE")                                                                 \
  X(0, 2, ENDMF, "END METAFILE")                                                                   \
  X(0, 3, BEGPIC, "BEGIN PICTURE")                                                                 \
  X(0, 4, BEGPICBODY, "BEGIN PICTURE BODY")                                                        \
  X(0, 5, ENDPIC, "END PICTURE")                                                                   \
  X(0, 6, BEGSEG, "BEGIN SEGMENT")                                                                 \
  X(0, 7, ENDSEG, "END SEGMENT")                                                                   \
  X(0, 8, BEGFIGURE, "BEGIN FIGURE")                                                               \
  X(0, 9, ENDFIGURE, "END FIGURE")                                                                 \
  X(0, 13, BEGPROTREGION, "BEGIN PROTECTION REGION")                                               \
  X(0, 14, ENDPROTREGION, "END PROTECTION REGION")                                                 \
  X(0, 15, BEGCOMPOLINE, "BEGIN COMPOUND LINE")                                                    \
  X(0, 16, ENDCOMPOLINE, "END COMPOUND LINE")                                                      \
  X(0, 17, BEGCOMPOTEXTPATH, "BEGIN COMPOUND TEXT PATH")                                           \
  X(0, 18, ENDCOMPOTEXTPATH, "END COMPOUND TEXT PATH")                                             \
  X(0, 19, BEGTILEARRAY, "BEGIN TILE ARRAY")                                                       \
  X(0, 20, ENDTILEARRAY, "END TILE ARRAY")                                                         \
  X(0, 21, BEGAPS, "BEGIN APPLICATION STRUCTURE")                                                  \
  X(0, 22, BEGAPSBODY, "BEGIN APPLICATION STRUCTURE BODY")                                         \
  X(0, 23, ENDAPS, "END APPLICATION STRUCTURE")                                                    \
  X(1, 1, MFVERSION, "METAFILE VERSION")                                                           \
  X(1, 2, MFDESC, "METAFILE DESCRIPTION")                                                          \
  X(1, 3, VDCTYPE, "VDC TYPE")                                                                     \
  X(1, 4, INTEGERPREC, "INTEGER PRECISION")                                                        \
  X(1, 5, REALPREC, "REAL PRECISION")                                                              \
  X(1, 6, INDEXPREC, "INDEX PRECISION")                                                            \
  X(1, 7, COLRPREC, "COLOUR PRECISION")                                                            \
  X(1, 8, COLRINDEXPREC, "COLOUR INDEX PRECISION")                                                 \
  X(1, 9, MAXCOLRINDEX, "MAXIMUM COLOUR INDEX")                                                    \
  X(1, 10, COLRVALUEEXT, "COLOUR VALUE EXTENT")                                                    \
  X(1, 11, MFELEMLIST, "METAFILE ELEMENT LIST")                                                    \
  X(1, 12, BEGMFDEFAULTS, "METAFILE DEFAULTS REPLACEMENT")                                         \
  X(1, 13, FONTLIST, "FONT LIST")                                                                  \
  X(1, 14, CHARSETLIST, "CHARACTER SET LIST")                                                      \
  X(1, 15, CHARCODING, "CHARACTER CODING ANNOUNCER")                                               \
  X(1, 16, NAMEPREC, "NAME PRECISION")                                                             \
  X(1, 17, MAXVDCEXT, "MAXIMUM VDC EXTENT")                                                        \
  X(1, 18, SEGPRIEXT, "SEGMENT PROPIRY EXTENT")                                                    \
  X(1, 19, COLRMODEL, "COLOUR MODEL")                                                              \
  X(1, 20, COLRCALIB, "COLOUR CALIBRATION")                                                        \
  X(1, 21, FONTPROP, "FONT PROPERTIES")                                                            \
  X(1, 22, GLYPHMAP, "GLYPH MAPPING")                                                              \
  X(1, 23, SYMBOLLIBLIST, "SYMBOL, LIBRARY LIST")                                                  \
  X(1, 24, PICDIR, "PICTURE DIRECTORY")                                                            \
  X(2, 1, SCALEMODE, "SCALING MODE")                                                               \
  X(2, 2, COLRMODE, "COLOUR SELECTION MODE")                                                       \
  X(2, 3, LINEWIDTHMODE, "LINE WIDTH SPECIFICATION MODE")                                          \
  X(2, 4, MARKERSIZEMODE, "MARKER SIZE SPECIFICATION MODE")                                        \
  X(2, 5, EDGEWIDTHMODE, "EDGE WIDTH SPECIFICATION MODE")                                          \
  X(2, 6, VDCEXT, "VDC EXTENT")                                                                    \
  X(2, 7, BACKCOLR, "BACKGROUND COLOUR")                                                           \
  X(2, 8, DEVVP, "DEVICE VIEWPORT")                                                                \
  X(2, 9, DEVVPMODE, "DEVICE VIEWPORT SPECIFICATION MODE")                                         \
  X(2, 10, DEVVPMAP, "DEVICE VIEWPORT MAPPING")                                                    \
  X(2, 11, LINEREP, "LINE REPRESENTATION")                                                         \
  X(2, 12, MARKERREP, "MARKER REPRESENTATION")                                                     \
  X(2, 13, TEXTREP, "TEXT REPRESENTATION")                                                         \
  X(2, 14, FILLREP, "FILL REPRESENTATION")                                                         \
  X(2, 15, EDGEREP, "EDGE REPRESENTATION")                                                         \
  X(2, 16, INTSTYLEMODE, "INTERIOR STYLE SPECIFICATION MODE")                                      \
  X(2, 17, LINEEDGETYPEDEF, "LINE AND EDGE TYPE DEFINITION")                                       \
  X(2, 18, HATCHSTYLEDEF, "HATCH STYLE DEFINITION")                                                \
  X(2, 19, GEOPATDEF, "GEOMETRIC PATTERN DEFINITION")                                              \
  X(2, 20, APSDIR, "APPLICATION STRUCTURE DIRECTORY")                                              \
  X(3, 1, VDCINTEGERPREC, "VDC INTEGER PRECISION")                                                 \
  X(3, 2, VDCREALPREC, "VDC REAL PRECISION")                                                       \
  X(3, 3, AUXCOLR, "AUXILIARY COLOUR")                                                             \
  X(3, 4, TRANSPARENCY, "TRANSPARENTCY")                                                           \
  X(3, 5, CLIPRECT, "CLIP RECTANGLE")                                                              \
  X(3, 6, CLIP, "CLIP INDICATOR")                                                                  \
  X(3, 7, LINECLIPMODE, "LINE CLIPPING MODE")                                                      \
  X(3, 8, MARKERCLIPMODE, "MARKER CLIPPING MODE")                                                  \
  X(3, 9, EDGECLIPMODE, "EDGE CLIPPING MODE")                                                      \
  X(3, 10, NEWREGION, "NEW REGION")                                                                \
  X(3, 11, SAVEPRIMCONT, "SAVE PRIMITIVE CONTEXT")                                                 \
  X(3, 12, RESPRIMCONT, "RESTORE PRIMITIVE CONTEXT")                                               \
  X(3, 17, PROTREGION, "PROTECTION REGION INDICATOR")                                              \
  X(3, 18, GENTEXTPATHMODE, "GENERALIZED TEXT PATH MODE")                                          \
  X(3, 19, MITRELIMIT, "MITRE LIMIT")                                                              \
  X(3, 20, TRANSPCELLCOLR, "TRANSPARENT CELL COLOUR")                                              \
  X(4, 1, LINE, "POLYLINE")                                                                        \
  X(4, 2, DISJTLINE, "DISJOINT POLYLINE")                                                          \
  X(4, 3, MARKER, "POLYMARKER")                                                                    \
  X(4, 4, TEXT, "TEXT")                                                                            \
  X(4, 5, RESTRTEXT, "RESTRICTED TEXT")                                                            \
  X(4, 6, APNDTEXT, "APPEND TEXT")                                                                 \
  X(4, 7, POLYGON, "POLYGON")                                                                      \
  X(4, 8, POLYGONSET, "POLYGON SET")                                                               \
  X(4, 9, CELLARRAY, "CELL ARRAY")                                                                 \
  X(4, 10, GDP, "GENERALIZE DRAWING PRIMITIVE")                                                    \
  X(4, 11, RECT, "RECTANGLE")                                                                      \
  X(4, 12, CIRCLE, "CIRCLE")                                                                       \
  X(4, 13, ARC3PT, "CIRCLE ARC 3 POINT")                                                           \
  X(4, 14, ARC3PTCLOSE, "CIRCLE ARC 3 POINT CLOSE")                                                \
  X(4, 15, ARCCTR, "CIRCLE ARC 3 CENTRE")                                                          \
  X(4, 16, ARCCTRCLOSE, "CIRCLE ARC 3 CENTRE CLOSE")                                               \
  X(4, 17, ELLIPSE, "ELLIPSE")                                                                     \
  X(4, 18, ELLIPARC, "ELLIPSE ARC")                                                                \
  X(4, 19, ELLIPARCCLOSE, "ELLIPSE ARC CLOSE")                                                     \
  X(4, 20, ARCCTRREV, "CIRCULAR ARC CENTRE REVERSED")                                              \
  X(4, 21, CONNEDGE, "CONNECTING EDGE")                                                            \
  X(4, 22, HYPERBARC, "HYPERBOLIC ARC")                                                            \
  X(4, 23, PARABARC, "PARABOLIC ARC")                                                              \
  X(4, 24, NUB, "NON-UNIFORM B-SPLINE")                                                            \
  X(4, 25, NURB, "NON-UNIFORM RATIONAL B-SPLINE")                                                  \
  X(4, 26, POLYBEZIER, "POLYBEZIER")                                                               \
  X(4, 27, SYMBOL, "POLYSYMBOL")                                                                   \
  X(4, 28, BITONALTILE, "BITONAL TILE")                                                            \
  X(4, 29, TILE, "TILE")                                                                           \
  X(5, 1, LINEINDEX, "LINE BUNDLE INDEX")                                                          \
  X(5, 2, LINETYPE, "LINE TYPE")                                                                   \
  X(5, 3, LINEWIDTH, "LINE WIDTH")                                                                 \
  X(5, 4, LINECOLR, "LINE COLOUR ")                                                                \
  X(5, 5, MARKERINDEX, "MARKER BUNDLE INDEX")                                                      \
  X(5, 6, MARKERTYPE, "MARKER TYPE")                                                               \
  X(5, 7, MARKERSIZE, "MARKER SIZE")                                                               \
  X(5, 8, MARKERCOLR, "MARKER COLOUR")                                                             \
  X(5, 9, TEXTINDEX, "TEXT BUNDLE INDEX")                                                          \
  X(5, 10, TEXTFONTINDEX, "TEXT FONT INDEX")                                                       \
  X(5, 11, TEXTPREC, "TEXT PRECISION")                                                             \
  X(5, 12, CHAREXPAN, "CHARACTER EXPANSION FRACTION")                                              \
  X(5, 13, CHARSPACE, "CHARACTER SPACING")                                                         \
  X(5, 14, TEXTCOLR, "TEXT COLOUR")                                                                \
  X(5, 15, CHARHEIGHT, "CHARACTER HEIGHT")                                                         \
  X(5, 16, CHARORI, "CHARACTER ORIENTATION")                                                       \
  X(5, 17, TEXTPATH, "TEXT PATH")                                                                  \
  X(5, 18, TEXTALIGN, "TEXT ALIGNMENT")                                                            \
  X(5, 19, CHARSETINDEX, "CHARACTER SET INDEX")                                                    \
  X(5, 20, ALTCHARSETINDEX, "ALTERNATE CHARACTER SET INDEX")                                       \
  X(5, 21, FILLINDEX, "FILL BUNDLE INDEX")                                                         \
  X(5, 22, INTSTYLE, "INTERIOR STYLE")                                                             \
  X(5, 23, FILLCOLR, "FILL COLOUR")                                                                \
  X(5, 24, HATCHINDEX, "HATCH INDEX")                                                              \
  X(5, 25, PATINDEX, "PATTERN INDEX")                                                              \
  X(5, 26, EDGEINDEX, "EDGE BUNDLE INDEX")                                                         \
  X(5, 27, EDGETYPE, "EDGE TYPE")                                                                  \
  X(5, 28, EDGEWIDTH, "EDGE WIDTH")                                                                \
  X(5, 29, EDGECOLR, "EDGE COLOUR")                                                                \
  X(5, 30, EDGEVIS, "EDGE VISIBILITY")                                                             \
  X(5, 31, FILLREFPT, "FILL PEDFERENCE POINT")                                                     \
  X(5, 32, PATTABLE, "PATTERN TABLE")                                                              \
  X(5, 33, PATSIZE, "PATTERN SIZE")                                                                \
  X(5, 34, COLRTABLE, "COLOUR TABLE")                                                              \
  X(5, 35, ASF, "ACPECT SOURCE FLAGS")                                                             \
  X(5, 36, PICKID, "PICK INDENTIFIER")                                                             \
  X(5, 37, LINECAP, "LINE CAP")                                                                    \
  X(5, 38, LINEJOIN, "LINE JOIN")                                                                  \
  X(5, 39, LINETYPECONT, "LINE TYPE CONTINUATION")                                                 \
  X(5, 40, LINETYPEINITOFFSET, "LINE TYPE INITAL OFFSET")                                          \
  X(5, 41, TEXTSCORETYPE, "TEXT SOURCE TYPE")                                                      \
  X(5, 42, RESTRTEXTTYPE, "RESTRICTED TEXT TYPE")                                                  \
  X(5, 43, INTERPINT, "INTERPOLATED INTERIOR")                                                     \
  X(5, 44, EDGECAP, "EDGE CAP")                                                                    \
  X(5, 45, EDGEJOIN, "EDGE JOIN")                                                                  \
  X(5, 46, EDGETYPECONT, "EDGE TYPE CONTINUATION")                                                 \
  X(5, 47, EDGETYPEINITOFFSET, "EDGE TYPE INITAL OFFSET")                                          \
  X(5, 48, SYMBOLLIBINDEX, "SYMBOL LIBRARY INDEX")                                                 \
  X(5, 49, SYMBOLCOLR, "SYMBOL COLOUR")                                                            \
  X(5, 50, SYMBOLSIZE, "SYMBOL SIZE")                                                              \
  X(5, 51, SYMBOLORI, "SYMBOL ORIENTARION")                                                        \
  X(6, 1, ESCAPE, "ESCAPE")                                                                        \
  X(7, 1, MESSAGE, "MESSAGE")                                                                      \
  X(7, 2, APPLDATA, "APPLICATION DATA")                                                            \
  X(8, 1, COPYSEG, "COPY SEGMENT")                                                                 \
  X(8, 2, INHFILTER, "INHERITANCE FILTER")                                                         \
  X(8, 3, CLIPINH, "CLIP INHERITANCE")                                                             \
  X(8, 4, SEGTRAN, "SEGMENT TRANSFORMATION")                                                       \
  X(8, 5, SEGHIGHL, "SEGMENT HIGHLIGHTING")                                                        \
  X(8, 6, SEGDISPPRI, "SEGMENT DISPLAY PRIORITY")                                                  \
  X(8, 7, SEGPICKPRI, "SEGMENT PICK PRIORITY")                                                     \
  X(9, 1, APSATTR, "APPLICATION STRUCTURE ATTRIBUTE")

// Row numbers: erUnknown (-1), erNoOp (0), then er + keyword in table order (erBEGMF is 1).
enum TkvCgmElementRow : int32_t {
  // What both lookups return on a miss, so a dispatch on row numbers has to expect it. It has a
  // table entry of its own, the first one, with class and id 255. No header can split to that
  // pair, since TwoToThree yields a class of at most 15 and an id of at most 127. Starting at -1
  // puts each row one place further on in the table than its number, which is why GetCgmElement
  // adds 1.
  erUnknown = -1,
  // Found by key 0, which a header of two zero bytes gives, and by the empty string: a caller that
  // hands over an empty word gets this row and not erUnknown. The macro rows count on from this
  // value, so an enumerator placed between it and them would move each of them by one and break
  // the match with the table.
  erNoOp = 0,
// Only the keyword is used here; class, id and name go into the table. Next to ## the preprocessor
// takes Keyword as written, without expanding it, so a macro that happens to have a keyword's name
// cannot change the enumerator; # does the same for the table's string. A keyword has to be
// unique, as a second row with the same one would declare the enumerator twice and stop the build.
#define KV_CGM_ROW_ENUM(Class, Id, Keyword, Name) er##Keyword,
  // Numbers come from position alone: LINE, the first row of class 4, is 81 because classes 0 to 3
  // have 20, 24, 20 and 16 rows before it. Inserting, removing or moving a row shifts the rows
  // behind it. The static_asserts beside the table check erCount (172) and the numbers of some
  // rows, so a change of the list has to update them too.
  KV_CGM_ELEMENT_ROWS(KV_CGM_ROW_ENUM)
#undef KV_CGM_ROW_ENUM
      erCount // one past the last row
};

// An aggregate that the table fills by position as {Class, Id, #Keyword, Name}, so the order of
// the members has to match the table's row macro. Swapping Class and Id would still compile, but
// KeyOf would turn LINE's key from 260 into 1025. GetCgmElement returns a reference into the
// constant table, so an entry stays valid while the program runs and need not be copied.
struct TkvCgmElementInfo {
  // The macro rows use 0 to 9. A header has four bits for the class, so 10 to 15 can arrive too;
  // they match no row and the lookup gives -1. The rows stand in ascending order of class, but the
  // lookup does not depend on that, because its index is sorted separately.
  uint8_t Class;
  // Unique only within its class: id 1 is BEGMF in class 0 and LINE in class 4. The ids also have
  // gaps, from 9 to 13 in class 0 and from 12 to 17 in class 3, so a row number cannot be computed
  // from class and id and has to be looked up. The key puts the id in the high byte: LINE (4, 1)
  // has 4 + 256 x 1 = 260.
  uint8_t Id;
  // Has to be listed in upper case: FindElementByKeyword upper-cases the word it is given but
  // compares it with this text as it stands, so a row in mixed case would not be found. Row -1 is
  // in lower case and gets a separate entry in the index for that reason. The view points at a
  // string literal, so it owns nothing and does not expire.
  std::string_view Keyword;
  // Not a longer form of the keyword that could replace it in a search: LINE has the name
  // "POLYLINE", BEGMFDEFAULTS has "METAFILE DEFAULTS REPLACEMENT", and the name of LINECOLR ends
  // in a space. Words read from a file are to be matched against Keyword.
  std::string_view Name;
};

// The row ARow (-1 .. erCount - 1); row -1 for anything outside.
const TkvCgmElementInfo& GetCgmElement(int32_t ARow);
// The row whose key (class in the low byte, id in the high byte) is AKey, or -1.
int32_t FindElementByClassId(uint16_t AKey);
// The row of the keyword, compared without case, or -1. The empty keyword is row 0.
int32_t FindElementByKeyword(std::string_view AKeyword);

// Class, id and parameter length of a binary element header.
class TkvCGMParameters {
public:
  // Splits the two header bytes: class (4 bits), id (7 bits), parameter length (5 bits).
  void TwoToThree(uint8_t AValue1, uint8_t AValue2);
  // The class, 0 to 15, from the upper four bits of the first byte; the bytes 0x53 0xC2 give 5.
  // TwoToThree has to run before this or another getter is asked, as nothing else in the class
  // sets the values.
  uint8_t GetParameter1() const { return FParams.Param1; }
  // The id, 0 to 127, joined from both bytes: the low four bits of the first are its upper part,
  // the top three bits of the second its lower part. For 0x53 0xC2 that is 3 x 8 + 6 = 30, and
  // class 5 with id 30 is EDGEVIS, row 139. An id without a row is returned all the same; only the
  // lookup turns it into -1.
  uint8_t GetParameter2() const { return FParams.Param2; }
  // The low five bits of the second byte, 0 to 31; 0x53 0xC2 gives 2. It has no part in the key,
  // so headers that differ only in length find the same row. In the binary encoding of CGM, 31
  // announces a long form whose real length follows the header; this class hands the 31 on as it
  // is, so its caller has to tell the two cases apart.
  uint8_t GetParameter3() const { return FParams.Param3; }
  // Class in the low byte, id in the high byte: the key of FindElementByClassId.
  uint16_t FirstTwoParams() const { return FParams.FirstTwoParams(); }

private:
  // Overwritten by each TwoToThree call, so one object can serve header after header, but a class,
  // id or length that is still needed has to be read before the next split. Its FirstTwoParams and
  // the table's KeyOf have to agree on the byte order of the key: if one of them changed alone,
  // binary elements would no longer find their rows.
  TkvParametrs FParams;
};
