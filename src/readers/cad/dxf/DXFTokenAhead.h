#pragma once
// The groups of an ASCII DXF source tokenized ahead of the reader on helper threads. The source is
// cut into chunks at lines that look like the start of an object; each helper tokenizes a chunk
// from its start, and the reader takes a chunk's groups only when its own read arrives exactly at
// that start, so that the groups it gets are those it would have read itself. Anything else (a
// cut that fell inside a group, the groups at the end of the data) the reader reads itself.
#include <cstddef>
#include <cstdint>
#include <memory>

class TCustomMemoryStream;

// A group's number, parsed by its code's kind.
union TdxfNumber {
  int32_t Int;
  double Double;
  uint64_t Handle;
};

// What makes a group damage: a code line that is not a group code (a whole number alone on its
// line), or a value of a numeric group that is not a number.
enum TdxfGroupFault : uint8_t { gfNone, gfCode, gfNumber };

// One group as the ASCII tokenizer reads it from its first byte.
struct TdxfGroupScan {
  const uint8_t* Value = nullptr; // past the code line; with gfCode, the code line itself
  const uint8_t* End = nullptr;   // the next group's first byte
  int64_t ValueSize = 0;
  int32_t Code = 0;
  // The empty lines between the value's line and the next group.
  int32_t BlankLines = 0;
  TdxfNumber Number{};
  TdxfGroupFault Fault = gfNone;
};

// Reads the group at AStart (the source's zero bytes behind ALimit end every line); False when
// the data end behind its code line, with only Code and Value set. A faulty code line is read
// alone (Value and ValueSize its text, End the next line), the rest of the group not at all.
bool ScanDXFGroup(const uint8_t* AStart, const uint8_t* ALimit, TdxfGroupScan& AGroup);

class TdxfTokenAhead {
public:
  // The source bytes per chunk.
  static constexpr size_t ChunkBytes = size_t(256) << 10;

  // Up to AHelpers threads tokenize [ABegin, ALimit) ahead; none when no thread can be started.
  TdxfTokenAhead(const uint8_t* ABegin, const uint8_t* ALimit, unsigned AHelpers,
                 size_t AChunkBytes = ChunkBytes);
  ~TdxfTokenAhead();
  TdxfTokenAhead(const TdxfTokenAhead&) = delete;
  TdxfTokenAhead& operator=(const TdxfTokenAhead&) = delete;

  // A group as a helper read it: its value and the next group by their offsets from its first byte.
  // Helpers hand over no faulty group: the reader reads that one itself.
  struct TToken {
    uint16_t ValueAt;    // from the group's first byte
    uint16_t BlankLines; // after the value's line
    uint32_t Size;       // to the next group
    uint32_t ValueSize;
    int32_t Code;
    TdxfNumber Number;
  };

  // The group at APos, when a helper has read it; False: the caller reads it. Chunks behind APos
  // are finished with on return, so that the bytes before APos may be released.
  bool Take(const uint8_t* APos, TdxfGroupScan& AGroup) {
    if (FNext == FLast || APos != FExpect) return TakeChunk(APos, AGroup);
    const TToken& T = *FNext++;
    AGroup.Value = APos + T.ValueAt;
    AGroup.End = FExpect = APos + T.Size;
    AGroup.ValueSize = T.ValueSize;
    AGroup.Code = T.Code;
    AGroup.BlankLines = T.BlankLines;
    AGroup.Number = T.Number;
    AGroup.Fault = gfNone;
    return true;
  }
  // The group at APos when it is the next one of the chunk being taken (the common case, without
  // copying it), else null: Take then moves on to the chunk at APos or reads nothing.
  const TToken* TakeInChunk(const uint8_t* APos) {
    if (FNext == FLast || APos != FExpect) return nullptr;
    const TToken* T = FNext++;
    FExpect = APos + T->Size;
    return T;
  }

  // Hands the return of the source's pages [AFrom, ATo) to the helpers, so that the reader does
  // not wait for it (all of it is behind the reader); False when no helper is left to take it.
  // What a helper has not returned yet is returned when this object goes.
  bool ReleaseLater(TCustomMemoryStream& ASource, size_t AFrom, size_t ATo);

private:
  struct TShared;
  bool TakeChunk(const uint8_t* APos, TdxfGroupScan& AGroup);

  const TToken* FNext = nullptr;
  const TToken* FLast = nullptr;
  const uint8_t* FExpect = nullptr;
  std::unique_ptr<TShared> FShared;
};
