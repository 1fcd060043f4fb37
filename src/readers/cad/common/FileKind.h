#pragma once
// What the first bytes of a file say it is, and how file bytes may appear in a message: the
// readers' complaints about a file of another format name that format, and never carry bytes
// that are not text.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The first bytes of a binary DXF file.
inline constexpr std::string_view DXFBinarySentinel{"AutoCAD Binary DXF\r\n\x1A\0", 22};

// Whether text data start as a DXF file does: with a group code, a whole number alone on its
// line, after a byte-order mark and blank lines. Data with nothing but blanks pass.
bool StartsWithGroupCode(std::string_view AHead);

// What a file starting with AHead is, as "a PNG picture", "a DWG drawing" ...; "" when its first
// bytes name no format known here.
std::string_view FileKindOf(std::string_view AHead);

// Why a file starting with AHead is refused by the AFormat reader: "the file is a PNG picture,
// not a DWG file", or "the file is not a DWG file" when its kind is unknown.
std::string NotAFileOf(std::string_view AHead, std::string_view AFormat);

// AText as a message may show it: itself when it is printable text, cut to AMax characters
// with "..."; "" when it holds control characters or bytes that are not UTF-8.
std::string PrintableText(std::string_view AText, size_t AMax);

// A few bytes of a file for a message: in double quotes when they are printable ASCII, as
// "bytes 89 50 4E 47" (hexadecimal, at most 8) otherwise.
std::string QuotedOrHexBytes(std::string_view ABytes);
