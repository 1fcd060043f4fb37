// An XML text long enough to be read in pieces on helper threads: the input, repeated past 80 KiB
// inside one root element (cut before the root's end tag when the first byte is odd), must give
// the tree, the answer and the error of the one-thread read.
#include <cstdlib>
#include <exception>
#include <string>

#include "foundation/kvXMLParser.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct TRead {
  bool Loaded = false;
  std::string Tree;
  std::string Error;
  bool operator==(const TRead&) const = default;
};

TRead Read(const std::string& AText, unsigned AThreads) {
  TRead R;
  TkvParser Parser;
  Parser.SetReadThreads(AThreads);
  TMemoryStream S = kvfuzz::StreamOf(reinterpret_cast<const uint8_t*>(AText.data()), AText.size());
  try {
    R.Loaded = Parser.LoadFromStream(S);
  } catch (const std::exception& E) {
    R.Error = E.what();
  }
  R.Tree = Parser.SaveToString();
  return R;
}

} // namespace

KV_FUZZ_ENTRY(fuzz_xml_pieces) {
  if (Size == 0) return 0;
  const std::string Part(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  std::string Text = "<r>\n";
  while (Text.size() < (size_t(80) << 10) && !Part.empty())
    Text += Part;
  if ((Data[0] & 1) == 0) Text += "\n</r>\n";
  if (!(Read(Text, 3) == Read(Text, 1))) std::abort();
  return 0;
}
