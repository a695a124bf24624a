"""kaspot's TIFF of 16-bit images, read by GDAL alone, against the source read through the driver: the same
pixels and the same data type."""

import os
import struct
import subprocess
import unittest

import numpy
from osgeo import gdal

from geospot_files import TemporaryFolder, open_ours, write_image

KASPOT = os.environ.get("KASPOT_EXECUTABLE", "")
VALUES = [0, 1, 255, 256, 40000, 65535, 7, 32768, 12345, 2, 65534, 1000]
SIGNED = [-9999, -32768, -1, 0, 32767, 250, -250, -9999, 1000, -12, 30000, 5]


class KaspotTiffAgainstTheDriver(TemporaryFolder):
    def setUp(self):
        super().setUp()
        if not os.access(KASPOT, os.X_OK):
            self.skipTest("kaspot is not built")

    def check(self, name, header, data):
        image = write_image(self.folder, name, ["NCOLS 4", "NROWS 3", "NBITS 16"] + header, data)
        output = os.path.join(self.folder, name + ".tif")
        subprocess.run([KASPOT, "convert", image, output], check=True, capture_output=True)
        # Each band used while its dataset is held: GDAL frees a band with its dataset.
        source_dataset = open_ours(image)
        written_dataset = gdal.OpenEx(output, gdal.OF_RASTER, allowed_drivers=["GTiff"])
        source = source_dataset.GetRasterBand(1)
        written = written_dataset.GetRasterBand(1)
        self.assertEqual(gdal.GetDataTypeName(written.DataType), gdal.GetDataTypeName(source.DataType))
        numpy.testing.assert_array_equal(written.ReadAsArray(), source.ReadAsArray())
        return gdal.GetDataTypeName(written.DataType)

    def test_unsigned_little_endian(self):
        data = b"".join(struct.pack("<H", value) for value in VALUES)
        self.assertEqual(self.check("unsigned", ["BYTEORDER I"], data), "UInt16")

    def test_unsigned_big_endian(self):
        data = b"".join(struct.pack(">H", value) for value in VALUES)
        self.assertEqual(self.check("motorola", ["BYTEORDER M"], data), "UInt16")

    def test_signed_with_no_data(self):
        data = b"".join(struct.pack(">h", value) for value in SIGNED)
        self.assertEqual(self.check("signed", ["PIXELTYPE SIGNEDINT", "NODATA -9999"], data), "Int16")


if __name__ == "__main__":
    unittest.main()
