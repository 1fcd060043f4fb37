#pragma once
// The reader interface of the proxy-graphics decoder, and its plain form over bytes in memory
// (DXF proxy data). The DWG reader derives its own from the plain one.
//
// Every read stays inside the data: a read past the end, or a count that cannot fit in the bytes
// left, raises EReadError; the decoder stops there and keeps what it has made.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/kvConstsEnums.h"
#include "platform/ByteCursor.h"

class IProxyReader {
public:
  virtual ~IProxyReader() = default;
  virtual double ReadDouble() = 0;
  virtual int32_t ReadLong() = 0;
  virtual int16_t ReadShort() = 0;
  // Read as ReadShort: signed.
  virtual int16_t ReadWord() = 0;
  virtual uint8_t ReadByte() = 0;
  // One position can be remembered; a second SavePos replaces the first.
  virtual void SavePos() = 0;
  virtual void RestorePos() = 0;
  // Negative counts raise.
  virtual void Skip(int64_t ACount) = 0;
  // Bytes up to a zero byte (consumed, not kept), then padding to the next multiple of 4 counted
  // from the string's start. The bytes are returned as read (no code-page conversion).
  virtual void ReadAlignedString(std::string& AText) = 0;
  // A counted string: a 16-bit length, then (before R2007) a code-page byte and that many bytes,
  // or (from R2007) that many UTF-16 units; UTF-8 out.
  virtual void ReadString(std::string& AText) = 0;
  virtual int64_t ReadInt64() = 0;
  virtual void ReadBytes(void* ABuffer, int64_t ACount) = 0;
  virtual size_t GetPos() const = 0;
  // ACount as a size when ACount items of at least AItemSize bytes each can still be read;
  // raises EReadError otherwise (negative counts included), before anything is allocated.
  virtual size_t CheckCount(int64_t ACount, size_t AItemSize) = 0;
};

class TCustomAlignedDataReader : public IProxyReader {
public:
  // AData is not owned and must outlive the reader; reading starts at APos.
  TCustomAlignedDataReader(std::span<const uint8_t> AData, size_t APos, TkvDWGVersion AVersion);

  double ReadDouble() override { return FCursor.F64LE(); }
  int32_t ReadLong() override { return FCursor.I32LE(); }
  int16_t ReadShort() override { return FCursor.I16LE(); }
  int16_t ReadWord() override { return FCursor.I16LE(); }
  uint8_t ReadByte() override { return FCursor.U8(); }
  void SavePos() override { FStack = FCursor.Position(); }
  void RestorePos() override { FCursor.Seek(FStack); }
  void Skip(int64_t ACount) override;
  void ReadAlignedString(std::string& AText) override;
  void ReadString(std::string& AText) override;
  int64_t ReadInt64() override { return FCursor.I64LE(); }
  void ReadBytes(void* ABuffer, int64_t ACount) override;
  size_t GetPos() const override { return FCursor.Position(); }
  size_t CheckCount(int64_t ACount, size_t AItemSize) override;

  TkvDWGVersion GetVersion() const { return FVersion; }

private:
  TkvDWGVersion FVersion;
  TByteCursor FCursor;
  size_t FStack;
};
