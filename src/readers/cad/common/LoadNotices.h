#pragma once
// What a DXF or DWG load tells the user besides its errors: the parts of the drawing it read but
// cannot show.
class TkvCADImage;
class TkvDXFConverter;

// Starts the count of the pattern hatches a generation limit leaves empty, before a load.
void StartHatchLimitCount(TkvDXFConverter* AConverter);
// After the load: one warning for all the hatches counted, when there are any.
void AddHatchLimitWarning(TkvCADImage& APicture);
