// An XML document read (byte-order marks, declared encodings, entities) and written back.
#include "foundation/kvXMLParser.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"

KV_FUZZ_ENTRY(fuzz_xml) {
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  TkvParser Parser;
  Parser.LoadFromStream(S);
  (void)Parser.SaveToString();
  return 0;
}
