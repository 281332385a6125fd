#pragma once

// Pictures judged by ImageMagick: its decode of a file as raw bytes, and the largest step
// between two pixel strings.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TestSupport.h"

namespace vx::test {

// All pixels of a picture file as blue, green, red, alpha bytes, rows top-down, as
// ImageMagick decodes them; a path may name one frame ("file.dds[0]").
inline std::string magickPixels(const std::string& Apath) {
    return runCommand("/usr/bin/convert " + shellQuote(Apath) + " -depth 8 bgra:-");
}

// The largest difference of two byte strings of equal size, 256 when the sizes differ.
inline int32_t largestStep(const std::string& Aa, const std::string& Ab) {
    if (Aa.size() != Ab.size())
        return 256;
    int32_t worst = 0;
    for (size_t i = 0; i < Aa.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<uint8_t>(Aa[i]) - static_cast<uint8_t>(Ab[i])));
    return worst;
}

// Four-band orthophotos as they are delivered: red, green, blue and near-infrared; the same
// with a mask; red, green, blue and alpha.
enum class TFourBands { nearInfrared, nearInfraredMasked, alpha };

// Writes a 10 x 10 four-band GeoTIFF of Akind at Apath, north up from (0, 10) with 1 m
// pixels: red 200, green 100, blue 50 everywhere, the fourth band 0 in the left half and 255
// in the right; the mask leaves out the top half. Answers what gdalinfo says of the file: the
// colour interpretation of each band, then the flags of the first band's mask.
inline std::string fourBandOrtho(const std::string& Apath, TFourBands Akind) {
    static const char* const kinds[] = {"nir", "nirmasked", "alpha"};
    runPython(R"(
import sys, numpy as np
from osgeo import gdal
gdal.SetConfigOption('GDAL_TIFF_INTERNAL_MASK', 'YES')
kind = sys.argv[2]
options = ['PHOTOMETRIC=RGB'] + (['ALPHA=YES'] if kind == 'alpha' else [])
ds = gdal.GetDriverByName('GTiff').Create(sys.argv[1], 10, 10, 4, gdal.GDT_Byte, options)
ds.SetGeoTransform((0, 1, 0, 10, 0, -1))
for band, value in zip((1, 2, 3), (200, 100, 50)):
    ds.GetRasterBand(band).WriteArray(np.full((10, 10), value, np.uint8))
fourth = np.full((10, 10), 255, np.uint8); fourth[:, :5] = 0
ds.GetRasterBand(4).WriteArray(fourth)
if kind == 'nirmasked':
    ds.CreateMaskBand(gdal.GMF_PER_DATASET)
    mask = np.full((10, 10), 255, np.uint8); mask[:5, :] = 0
    ds.GetRasterBand(1).GetMaskBand().WriteArray(mask)
ds = None
)",
              {Apath, kinds[static_cast<int>(Akind)]});
    return runPython(R"(
import sys, json, subprocess
info = json.loads(subprocess.check_output(['gdalinfo', '-json', sys.argv[1]]))
bands = info['bands']
flags = bands[0].get('mask', {'flags': ['ALL_VALID']})['flags']
print(' '.join([b['colorInterpretation'] for b in bands] + flags), end='')
)",
                     {Apath});
}

} // namespace vx::test
