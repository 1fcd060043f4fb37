#pragma once
// The errors of the DWG reader: a file it cannot read (EdwgError) and a Reed-Solomon block or
// coder it cannot use (EkvRSCoderError). Reads past the end of decoded data raise EReadError.
#include "foundation/kvConstsTexts.h"
#include "platform/Exception.h"

KV_DECLARE_EXCEPTION(EdwgError, Exception);
KV_DECLARE_EXCEPTION(EkvRSCoderError, Exception);

// The texts the readers raise them with; the others are the foundation's (sDWGDecompressError,
// sDWG2007HeaderError, sRSDecoderError, sEncryptedByPassword).
inline constexpr const char* sDWGHeaderCorrupted = "DWG file header is corrupted";
