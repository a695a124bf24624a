"""kaspot's TIFF of 16-bit images and of signed bytes, read by GDAL alone, against the source read through the
driver: the same pixels, data type, signedness, no-data value and colour table."""

import os
import struct
import subprocess
import unittest

import numpy
from osgeo import gdal

from geospot_files import TemporaryFolder, color_file, open_ours, write_image

KASPOT = os.environ.get("KASPOT_EXECUTABLE", "")
VALUES = [0, 1, 255, 256, 40000, 65535, 7, 32768, 12345, 2, 65534, 1000]
SIGNED = [-9999, -32768, -1, 0, 32767, 250, -250, -9999, 1000, -12, 30000, 5]
SIGNED_BYTES = struct.pack("12b", -128, -1, 0, 1, 127, -128, 100, -100, 5, -5, 64, -2)
COLOURS = [(index, 255 - index, index * 7 % 256) for index in range(256)]


def band_view(band):
    """What GDAL shows of a band beside its pixels: type, the SIGNEDBYTE mark, no-data value, colour table."""
    table = band.GetColorTable()
    entries = [table.GetColorEntry(index) for index in range(table.GetCount())] if table else None
    return (gdal.GetDataTypeName(band.DataType), band.GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE"),
            band.GetNoDataValue(), entries)


class KaspotTiffAgainstTheDriver(TemporaryFolder):
    def setUp(self):
        super().setUp()
        if not os.access(KASPOT, os.X_OK):
            self.skipTest("kaspot is not built")

    def convert(self, name, header, data, extension, side_files=None):
        image = write_image(self.folder, name, ["NCOLS 4", "NROWS 3"] + header, data, side_files)
        output = os.path.join(self.folder, name + extension)
        subprocess.run([KASPOT, "convert", image, output], check=True, capture_output=True)
        return image, output

    def check(self, name, header, data, side_files=None):
        """The data type of kaspot's TIFF, each of its bands compared with the driver's."""
        image, output = self.convert(name, header, data, ".tif", side_files)
        # Each band used while its dataset is held: GDAL frees a band with its dataset.
        source_dataset = open_ours(image)
        written_dataset = gdal.OpenEx(output, gdal.OF_RASTER, allowed_drivers=["GTiff"])
        self.assertEqual(written_dataset.RasterCount, source_dataset.RasterCount)
        for number in range(1, source_dataset.RasterCount + 1):
            source = source_dataset.GetRasterBand(number)
            written = written_dataset.GetRasterBand(number)
            self.assertEqual(band_view(written), band_view(source), "band %d" % number)
            numpy.testing.assert_array_equal(written.ReadAsArray(), source.ReadAsArray())
        return gdal.GetDataTypeName(written_dataset.GetRasterBand(1).DataType)

    def assert_signed_bytes(self, data_type, band):
        # GDAL 3.7 gave signed bytes a type of their own; before, bytes were marked SIGNEDBYTE.
        if hasattr(gdal, "GDT_Int8"):
            self.assertEqual(data_type, "Int8")
        else:
            self.assertEqual((data_type, band.GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE")), ("Byte", "SIGNEDBYTE"))

    def test_unsigned_little_endian(self):
        data = b"".join(struct.pack("<H", value) for value in VALUES)
        self.assertEqual(self.check("unsigned", ["NBITS 16", "BYTEORDER I"], data), "UInt16")

    def test_unsigned_big_endian(self):
        data = b"".join(struct.pack(">H", value) for value in VALUES)
        self.assertEqual(self.check("motorola", ["NBITS 16", "BYTEORDER M"], data), "UInt16")

    def test_signed_with_no_data(self):
        data = b"".join(struct.pack(">h", value) for value in SIGNED)
        self.assertEqual(self.check("signed", ["NBITS 16", "PIXELTYPE SIGNEDINT", "NODATA -9999"], data), "Int16")

    def signed_byte_cases(self):
        return [
            ("signed_bytes", ["NBITS 8", "PIXELTYPE SIGNEDINT", "NODATA -128"], SIGNED_BYTES, None),
            ("signed_palette", ["NBITS 8", "PIXELTYPE signedint", "NODATA -1"], SIGNED_BYTES,
             {".clr": color_file(COLOURS)}),
            ("signed_bands", ["NBITS 8", "NBANDS 3", "PIXELTYPE SIGNEDINT"], SIGNED_BYTES * 3, None),
        ]

    def test_signed_bytes_as_the_driver_shows_them(self):
        for name, header, data, side_files in self.signed_byte_cases():
            with self.subTest(name):
                data_type = self.check(name, header, data, side_files)
                written = gdal.OpenEx(os.path.join(self.folder, name + ".tif"), gdal.OF_RASTER,
                                      allowed_drivers=["GTiff"])
                self.assert_signed_bytes(data_type, written.GetRasterBand(1))

    def test_pixel_type_by_its_initial_as_the_driver_shows_it_on_gdal_3_6(self):
        # kaspot follows GDAL 3.6's rule, the whole word SIGNEDINT: GDAL 3.7's driver takes these as Int8.
        if hasattr(gdal, "GDT_Int8"):
            self.skipTest("GDAL 3.7 and later sign bytes by PIXELTYPE's initial")
        self.assertEqual(self.check("initial", ["NBITS 8", "PIXELTYPE SIGNED"], SIGNED_BYTES), "Byte")

    def test_signed_palette_png_keeps_codes_colours_and_no_data(self):
        image, output = self.convert("palette_png", ["NBITS 8", "PIXELTYPE SIGNEDINT", "NODATA -1"], SIGNED_BYTES,
                                     ".png", {".clr": color_file(COLOURS)})
        source_dataset = open_ours(image)
        written_dataset = gdal.OpenEx(output, gdal.OF_RASTER, allowed_drivers=["PNG"])
        source = source_dataset.GetRasterBand(1)
        written = written_dataset.GetRasterBand(1)
        codes = source.ReadAsArray().astype(numpy.int16) & 0xFF
        numpy.testing.assert_array_equal(written.ReadAsArray(), codes)
        # The colours alike; -1 is stored as 255, the code PNG makes transparent (its alpha 0).
        self.assertEqual([entry[:3] for entry in band_view(written)[3]], [entry[:3] for entry in band_view(source)[3]])
        self.assertEqual(written.GetNoDataValue(), 255)


if __name__ == "__main__":
    unittest.main()
