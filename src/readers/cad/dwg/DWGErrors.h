#pragma once
// The errors of the DWG reader: a file it cannot read (EdwgError) and a Reed-Solomon block or
// coder it cannot use (EkvRSCoderError). Reads past the end of decoded data raise EReadError.
#include "platform/Exception.h"

KV_DECLARE_EXCEPTION(EdwgError, Exception);
KV_DECLARE_EXCEPTION(EkvRSCoderError, Exception);

// The texts the readers raise them with.
inline constexpr const char* sDWGHeaderCorrupted = "DWG file header is corrupted";
inline constexpr const char* sDWGDecompressError =
    "Unexpected error has occurred while DWG file decompressing";
inline constexpr const char* sDWG2007HeaderError = "Error in DWG 2007 header";
inline constexpr const char* sRSDecoderError = "RS decoder error. DWG file is corrupted!";
