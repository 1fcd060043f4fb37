#pragma once
// Searching and editing text, and the tests of table-entry names. Positions are 1-based
// characters, 0 meaning not found.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TkvStringList;

// ---- search ----
int32_t PosStrFrom(std::string_view Sub, std::string_view Text, int32_t From);
// Byte positions in an 8-bit string.
int32_t PosAnsiFrom(std::string_view Sub, std::string_view Text, int32_t From);
// Overlapping occurrences count.
int32_t CountSubStr(std::string_view Sub, std::string_view Text);
int32_t PosNth(std::string_view Sub, std::string_view Text, int32_t N, int32_t From = 1);
// Backward: the last Ch at or before Start, for 2 <= Start <= the length.
int32_t PosChar(char32_t Ch, std::string_view Text, int32_t Start, bool ABackward);
using TkvStrCompare = int (*)(std::string_view A, std::string_view B);
int32_t IndexOfStrInArray(std::string_view S, const std::vector<std::string>& Items,
                          int32_t LastIndex, TkvStrCompare Compare = nullptr);
bool NotContainsStr(std::string_view Text, std::string_view Sub);
bool IsEqualText(std::string_view A, std::string_view B);

// ---- edits ----
bool ReplaceSubStr(std::string& Dest, std::string_view Sub, std::string_view Source);
void ReplaceTextCI(std::string& Dest, std::string_view Sub, std::string_view Source);
int32_t ReplaceTextCIUpTo(std::string& Dest, std::string_view Sub, std::string_view Source,
                          int32_t Limit);
// The 1st, 3rd ... occurrence becomes SourceOdd, the 2nd, 4th ... SourceEven. Returns the count.
int32_t ReplaceToggleStr(std::string& Dest, std::string_view Sub, std::string_view SourceOdd,
                         std::string_view SourceEven);
void CutBracketedStr(std::string_view Text, std::string_view Open, std::string_view Close,
                     bool AInner, std::string& S);
void TrimSpaces(std::string_view Text, std::string& S);
void StripParentheses(std::string_view Text, std::string& S);
void IncludeTrailingStr(std::string_view Text, std::string_view Suffix, std::string& S);
int32_t DeleteEmptyLines(TkvStringList& List);
void SplitStrToList(std::string_view Text, std::string_view Delimiter, TkvStringList& List);
void ExtractURLFileName(std::string_view Path, std::string& S);
void ExtractAfterLastDelimiter(std::string_view Delimiters, std::string_view Text, std::string& S);
void ExtractFileExtByDelimiters(std::string_view Delimiters, std::string_view Path, std::string& S);

// ---- names ----
// 1 to 255 characters, none of "*,/:;<=>?\`| and the double quote unless Allowed lists it.
bool IsValidNameEx(std::string_view Name, std::string_view Allowed);
bool IsValidName(std::string_view Name);
bool IsXRefDependentName(std::string_view Name);
bool IsHandleReference(std::string_view Text);
// The upper-cased class name, without its first N characters when it begins with "TKV".
void GetEntNameFromClass(std::string_view ClassName, int32_t N, std::string& S);
