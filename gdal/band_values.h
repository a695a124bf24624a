// What a GeoSPOT image's bands show beside their samples: the colour table and colour interpretation, and the
// statistics of a ".stx" file and of the header's MINVALUE and MAXVALUE. Each as GDAL's own reader of this
// header family (EHdr) shows it, or, where that reader is plainly wrong (a ".pal" it does not read, samples it
// cannot read), as the module reads it; where the two differ otherwise, how they differ, so that the driver
// leaves the image to GDAL's own reader.
#ifndef KASPOTRD_GDAL_BAND_VALUES_H
#define KASPOTRD_GDAL_BAND_VALUES_H

#include <gdal_priv.h>

#include <optional>
#include <string>
#include <vector>

#include "host/palette.h"
#include "row_format.h"

namespace kaspotrd::gdal {

// The side file of imagePath with extension ("clr", no dot) where GDAL's own reader opens it: the joined name,
// else the whole name in capitals, else in small letters (GDAL's CPLFormCIFilename); empty unless it is a
// regular file.
std::string ehdrSidePath(const std::string& imagePath, const char* extension);

// The colour files beside an image, each empty when there is none.
struct ColourFiles {
    std::string module;  // the ".clr", else the ".pal", that the module read, found as the module finds it
    std::string ehdr;    // the ".clr" GDAL's own reader reads (ehdrSidePath)
};

struct BandColours {
    std::optional<GDALColorTable> table;  // of the one band, a palette band with it; none for three bands
    std::string difference;               // how GDAL's own reader shows the colours otherwise; empty when alike
};

// The colours of an image of format whose module lent modulePalette. One band of 8 bits: without a colour file
// (or with a ".pal" the module lends the grey ramp for) none, as GDAL's own reader shows it; with one the
// module's table, which that reader must make of the same ".clr" (value-indexed lines, as many entries as the
// highest value plus one), a ".pal" aside, which it does not read. Sub-byte samples, which that reader cannot
// read: the module's table, or for the grey ramp 2^NBITS greys from black to white. 16 bits: the table GDAL's
// reader makes of its ".clr". Three bands: red, green and blue, whatever colour file lies beside them.
BandColours chooseColours(const RowFormat& format, const host::Palette& modulePalette, const ColourFiles& files);

struct BandStatistics {
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> mean;
    std::optional<double> standardDeviation;
    std::string stretchMinimum;  // RENDERING_HINTS STRETCHMIN; empty when not given
    std::string stretchMaximum;  // RENDERING_HINTS STRETCHMAX

    bool complete() const { return minimum && maximum && mean && standardDeviation; }
};

struct ImageStatistics {
    std::vector<BandStatistics> bands;  // one per band, in the dataset's order
    std::string difference;             // non-empty: a ".stx" the driver cannot read as GDAL's own reader does
};

// The statistics GDAL's own reader gives an image of format: MINVALUE (MIN_VALUE) and MAXVALUE (MAX_VALUE) of
// the zero-terminated headerText, both or neither, for every band; then each line "band min max mean stddev
// [stretchmin stretchmax]" of the ".stx" at stxPath (empty: none), "#" for a value not given, band counted in
// the file's order (blueFirst: BAND_RGB 321 or 3, the file's first band is the dataset's blue). A line whose
// minimum is the no-data value ends the file's reading.
ImageStatistics readStatistics(const std::string& headerText, const std::string& stxPath, const RowFormat& format,
                               std::optional<double> noData, bool blueFirst);

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_BAND_VALUES_H
