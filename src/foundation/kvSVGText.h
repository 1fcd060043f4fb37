#pragma once
// Text helpers of the SVG reader and writer: attribute identifiers, colour words, list splitting,
// node-reference placeholders in text runs, and base64.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Types.h"

class TkvStringList;
class TkvNodeSample;
class TStream;

// Each identifier stands for one lower-case SVG attribute name; idUndefined for the empty name.
enum TkvTagID : uint8_t {
  idUndefined,
  idCX,
  idCY,
  idR,
  idRX,
  idRY,
  idStyle,
  idX1,
  idY1,
  idX2,
  idY2,
  idX,
  idY,
  idDX,
  idDY,
  idPoints,
  idWidth,
  idHeight,
  idD,
  idPathLength,
  idID,
  idHref,
  idTransform,
  idViewBox,
  idPreserveAspectRatio,
  idClass,
  idClipPath,
  idStroke,
  idStrokeWidth,
  idStrokeLineCap,
  idStrokeLineJoin,
  idStrokeMiterlimit,
  idStrokeDashArray,
  idStrokeDashOffset,
  idStrokeOpacity,
  idVectorEffect,
  idFill,
  idFillOpacity,
  idFillRule,
  idGradientUnits,
  idGradientTransform,
  idSpreadMethod,
  idFX,
  idFY,
  idStopColor,
  idStopOpacity,
  idOffset,
  idPatternUnits,
  idPatternContentUnits,
  idFont,
  idFontFamily,
  idFontStyle,
  idFontWeight,
  idFontSize,
  idFontVariant,
  idFontStretch,
  idTextAnchor,
  idTextDecoration,
  idDisplay,
  idVisibility,
  idOpacity
};

// The attribute name of an identifier (lower case); "" for idUndefined.
std::string_view GetSVGTagName(TkvTagID AID);
// The identifier of an attribute name, compared case-insensitively; idUndefined when unknown.
TkvTagID GetSVGTagID(std::string_view AName);

// An SVG colour: "#rgb", "#rrggbb", rgb()/rgba() with numbers or percentages, or a colour word
// (also with a "cl" prefix). Unknown words and malformed colours give black; "none" gives clNone.
TColor ParseSVGColor(std::string_view AText);

// Chooses the list's line break for splitting AText: ASeparator when the text is empty or holds
// it, else ',' when the text holds one, else a space.
void SetXMLListSeparator(TkvStringList& AList, std::string_view AText, std::string_view ASeparator);
// Splits at the chosen line break; with a space, runs of spaces separate as one.
void SetXMLListText(TkvStringList& AList, std::string_view AText);

// U+0001 U+0002 <hex id> U+0001: the place of a child node inside a text run.
void XMLNodeRefPlaceholder(uint64_t AIndex, std::string& S);
// The placeholder of a node (its stable reference id).
std::string XMLNodeRefPlaceholder(const TkvNodeSample* ANode);
bool IsXMLNodeRefPlaceholder(std::string_view AText);
// The node of a placeholder item; nil when the item does not name a living node.
TkvNodeSample* FindXMLNodeByRef(std::string_view AText);
// The items joined, each placeholder replaced by the text of its node.
void GetXMLNodeListText(const TkvStringList& AList, std::string& AText);

// Base64 with the standard alphabet and '=' padding; encoded lines end with CR LF every 76
// characters.
class TkvBase64 {
public:
  void EnCode(TStream& AInStream, TStream& AOutStream);
  // Decodes AStr, or the lines of AStrs when it has any; characters outside the alphabet are
  // skipped. Nothing is written when S is nil.
  void Decode(std::string_view AStr, const TkvStringList* AStrs, TStream* S);
};
void Base64EncodeStream(TStream& AInStream, TStream& AOutStream);
void DecodeBase64ToStream(std::string_view AStr, const TkvStringList* AStrs, TStream* AStream);
