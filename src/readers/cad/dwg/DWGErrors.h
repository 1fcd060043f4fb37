#pragma once
// The errors of the DWG reader: a file it cannot read (EdwgError) and a Reed-Solomon block or
// coder it cannot use (EkvRSCoderError). Reads past the end of decoded data raise EReadError.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/kvConstsTexts.h"
#include "platform/Exception.h"

KV_DECLARE_EXCEPTION(EdwgError, Exception);
KV_DECLARE_EXCEPTION(EkvRSCoderError, Exception);

// The texts the readers raise them with; the others are the foundation's (sDWGDecompressError,
// sDWG2007HeaderError, sRSDecoderError, sEncryptedByPassword).
inline constexpr const char* sDWGHeaderCorrupted = "DWG file header is corrupted";

// "DWG file header is corrupted" with what is wrong after it, for the user.
inline std::string HeaderCorruptedBecause(std::string_view AReason) {
  return std::string(sDWGHeaderCorrupted) + ": " + std::string(AReason);
}

// The reason of a file that ends at byte AFileEnd, before the end of its APart at byte APartEnd.
inline std::string CutShortReason(std::string_view APart, uint64_t AFileEnd, uint64_t APartEnd) {
  return "the file is cut short (it ends at byte " + std::to_string(AFileEnd) +
         ", before the end of its " + std::string(APart) + " at byte " + std::to_string(APartEnd) +
         ")";
}
