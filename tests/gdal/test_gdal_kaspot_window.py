"""kaspot's --window and --size against gdal_translate's -srcwin and -outsize of the same image through the
GeoSPOT driver: each output, read by GDAL's own readers, has the pixels, data type, geotransform, spatial
reference and no-data value of GDAL's translation (-r average for grey and RGB, -r nearest for palette and
sub-byte images). Run with KASPOT_EXECUTABLE naming kaspot and GDAL_DRIVER_PATH the driver's folder."""

import os
import struct
import subprocess
import unittest

import numpy
from osgeo import gdal, osr

from geospot_files import UTM_33N_PRJ, TemporaryFolder, color_file, layout_header, open_ours

gdal.UseExceptions()

KASPOT = os.environ["KASPOT_EXECUTABLE"]
GEOGRAPHIC_PRJ = (
    'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]\n'
)
TINTS = color_file([(index, 255 - index, (index * 7) % 256) for index in range(256)])
COLUMNS, ROWS = 12, 9
READERS = {"tif": "GTiff", "png": "PNG", "ppm": "PNM", "pgm": "PNM"}


def values(low, high, count, seed):
    return numpy.random.RandomState(seed).randint(low, high + 1, count)


def with_no_data(samples, no_data):
    """samples with no-data over the upper-left 3 x 3 pixels (a whole output pixel at a ratio of 3) and here and
    there beyond."""
    grid = samples.reshape(ROWS, COLUMNS)
    grid[0:3, 0:3] = no_data
    grid[5, 4:8] = no_data
    grid[7::, 10] = no_data
    return grid.ravel()


def ramp(sign=1):
    """2 a column and 12 a row: at the fractional frames many means fall on a half exactly, where the rounding
    follows GDAL's arithmetic rather than the exact mean. With no-data, some of it is in the image: GDAL weighs a
    mean otherwise where none is (docs/kaspot.md)."""
    rows, columns = numpy.mgrid[0:ROWS, 0:COLUMNS]
    return (sign * (2 * columns + 12 * rows)).ravel()


def packed(samples, bits):
    """Samples of bits bits, the first in a byte's high bits, each row filled up to a byte."""
    per_byte = 8 // bits
    data = bytearray()
    for row in samples.reshape(ROWS, COLUMNS):
        for start in range(0, COLUMNS, per_byte):
            byte = 0
            for offset, sample in enumerate(row[start:start + per_byte]):
                byte |= int(sample) << (8 - bits - offset * bits)
            data.append(byte)
    return bytes(data)


def padded_rows(samples, skip, record_skip, padding):
    """Rows of one byte a sample after skip header bytes, each with record_skip bytes before its samples and
    padding after them."""
    data = bytes(range(skip))
    for row in samples.reshape(ROWS, COLUMNS):
        data += b"\xee" * record_skip + bytes(row.astype(numpy.uint8)) + b"\xdd" * padding
    return data


# name: header lines beyond the layout, the image bytes, side files, the outputs' extensions, GDAL's resampling.
IMAGES = {
    "int16_utm": (
        ["NBITS 16", "BYTEORDER M", "PIXELTYPE SIGNEDINT", "NODATA -9999", "XLLCORNER 500000",
         "YLLCORNER 5200000", "CELLSIZE 30"],
        b"".join(struct.pack(">h", int(v)) for v in with_no_data(values(-32768, 32767, COLUMNS * ROWS, 1), -9999)),
        {".prj": UTM_33N_PRJ}, ["tif"], "average"),
    "uint16": (
        ["NBITS 16", "BYTEORDER I", "ULXMAP 1000", "ULYMAP 2000", "XDIM 10", "YDIM 20"],
        b"".join(struct.pack("<H", int(v)) for v in values(0, 65535, COLUMNS * ROWS, 2)),
        {}, ["tif", "png", "pgm"], "average"),
    "grey_geographic": (
        ["NBITS 8", "NODATA 7", "ULXMAP 10.125", "ULYMAP 50.875", "XDIM 0.25", "YDIM 0.25"],
        bytes(with_no_data(values(0, 255, COLUMNS * ROWS, 3), 7).astype(numpy.uint8)),
        {".prj": GEOGRAPHIC_PRJ}, ["tif", "png", "pgm"], "average"),
    "padded_rows": (
        ["NBITS 8", "SKIPBYTES 5", "RECORDSKIPBYTES 2", "TOTALROWBYTES %d" % (COLUMNS + 4), "ULXMAP 3", "ULYMAP 4",
         "XDIM 1", "YDIM 1"],
        padded_rows(values(0, 255, COLUMNS * ROWS, 8), 5, 2, 2),
        {}, ["tif"], "average"),
    "byte_ramp": (
        ["NBITS 8"], bytes(ramp().astype(numpy.uint8)), {}, ["tif"], "average"),
    "uint16_ramp": (
        ["NBITS 16", "BYTEORDER M"], b"".join(struct.pack(">H", int(v)) for v in ramp()), {}, ["tif"], "average"),
    "uint16_ramp_no_data": (
        ["NBITS 16", "BYTEORDER M", "NODATA 9"], b"".join(struct.pack(">H", int(v)) for v in with_no_data(ramp(), 9)),
        {}, ["tif"], "average"),
    "int16_ramp_no_data": (
        ["NBITS 16", "BYTEORDER M", "PIXELTYPE SIGNEDINT", "NODATA -9999"],
        b"".join(struct.pack(">h", int(v)) for v in with_no_data(ramp(-1), -9999)), {}, ["tif"], "average"),
    "palette": (
        ["NBITS 8", "XLLCORNER 500000", "YLLCORNER 5200000", "CELLSIZE 30"],
        bytes(values(0, 255, COLUMNS * ROWS, 4).astype(numpy.uint8)),
        {".clr": TINTS, ".prj": UTM_33N_PRJ}, ["tif", "png"], "nearest"),
    "rgb_321": (
        ["NBITS 8", "NBANDS 3", "BAND_RGB 321", "TOTALROWBYTES %d" % (COLUMNS * 3), "ULXMAP 100.5", "ULYMAP 200.5",
         "XDIM 2", "YDIM 3"],
        bytes(values(0, 255, COLUMNS * ROWS * 3, 5).astype(numpy.uint8)),
        {}, ["tif", "png", "ppm"], "average"),
    "four_bits": (
        ["NBITS 4", "ULXMAP 1.5", "ULYMAP 2.5", "XDIM 0.5", "YDIM 0.5"],
        packed(values(0, 15, COLUMNS * ROWS, 6), 4),
        {".prj": GEOGRAPHIC_PRJ}, ["tif", "png"], "nearest"),
    "two_bits": (
        ["NBITS 2", "ULXMAP 1.5", "ULYMAP 2.5", "XDIM 0.5", "YDIM 0.5"],
        packed(values(0, 3, COLUMNS * ROWS, 7), 2),
        {}, ["tif", "png"], "nearest"),
}

# kaspot's options and gdal.Translate's: windows, integer and fractional reductions, a window and a size
# together, enlargements.
FRAMES = [
    ("window", ["--window", "2,3,7,5"], {"srcWin": [2, 3, 7, 5]}),
    ("window_whole", ["--window", "0,0,%d,%d" % (COLUMNS, ROWS)], {"srcWin": [0, 0, COLUMNS, ROWS]}),
    ("halves", ["--size", "6x3"], {"width": 6, "height": 3}),
    ("thirds_aspect", ["--size", "4"], {"width": 4, "height": 3}),
    ("fractional", ["--size", "5x4"], {"width": 5, "height": 4}),
    ("fractional_aspect", ["--size", "7"], {"width": 7, "height": 5}),
    ("window_and_size", ["--window", "1,2,10,6", "--size", "4"], {"srcWin": [1, 2, 10, 6], "width": 4,
                                                                  "height": 2}),
    ("window_and_fraction", ["--window", "3,0,9,9", "--size", "4x5"], {"srcWin": [3, 0, 9, 9], "width": 4,
                                                                       "height": 5}),
    ("doubled", ["--size", "24"], {"width": 24, "height": 18}),
    ("enlarged_fraction", ["--size", "17x13"], {"width": 17, "height": 13}),
]


def run_kaspot(*arguments):
    return subprocess.run([KASPOT, "convert", "--no-progress", *arguments], capture_output=True, text=True)


def output_reference(output, extension):
    """The spatial reference of output as a reader finds it: GeoTIFF's keys, else the .prj beside it."""
    if extension == "tif":
        reference = gdal.OpenEx(output, allowed_drivers=["GTiff"]).GetSpatialRef()
        if reference is not None:
            return reference
    prj = os.path.splitext(output)[0] + ".prj"
    if not os.path.exists(prj):
        return None
    reference = osr.SpatialReference()
    with open(prj, encoding="ascii") as text:
        reference.ImportFromESRI([text.read()])
    return reference


def colours_applied(dataset):
    """The pixels of a palette dataset as its colours, bands first, as PPM holds them."""
    band = dataset.GetRasterBand(1)
    table = band.GetColorTable()
    indices = band.ReadAsArray()
    if table is None or dataset.RasterCount != 1:
        return dataset.ReadAsArray()
    colours = numpy.array([table.GetColorEntry(index)[:3] for index in range(table.GetCount())])
    return numpy.moveaxis(colours[indices], 2, 0)


class WindowAndSizeAgainstGdal(TemporaryFolder):
    def setUp(self):
        super().setUp()
        self.sources = {}
        for name, (extra, data, side_files, _, _) in IMAGES.items():
            header = layout_header(COLUMNS, ROWS, *extra)
            self.sources[name] = self.image(name, header, data, side_files)

    def check(self, output, extension, expected):
        dataset = gdal.OpenEx(output, allowed_drivers=[READERS[extension]])
        self.assertEqual((dataset.RasterXSize, dataset.RasterYSize), (expected.RasterXSize, expected.RasterYSize))
        written = dataset.GetRasterBand(1)
        wanted = expected.GetRasterBand(1)
        if extension == "ppm":
            numpy.testing.assert_array_equal(dataset.ReadAsArray(), colours_applied(expected))
        else:
            self.assertEqual(gdal.GetDataTypeName(written.DataType), gdal.GetDataTypeName(wanted.DataType))
            numpy.testing.assert_array_equal(dataset.ReadAsArray(), expected.ReadAsArray())
        if extension in ("tif", "png"):
            self.assertEqual(written.GetNoDataValue(), wanted.GetNoDataValue())
        transform = dataset.GetGeoTransform(can_return_null=True)
        expected_transform = expected.GetGeoTransform(can_return_null=True)
        self.assertEqual(transform is None, expected_transform is None)
        if expected_transform is not None:
            numpy.testing.assert_allclose(transform, expected_transform, rtol=1e-12, atol=1e-9)
        reference = output_reference(output, extension)
        expected_reference = expected.GetSpatialRef()
        self.assertEqual(reference is None, expected_reference is None)
        if expected_reference is not None:
            self.assertTrue(reference.IsSame(expected_reference, ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES"]),
                            reference.ExportToWkt())

    def test_each_frame_of_each_image_is_gdal_translates(self):
        for name, (_, _, _, extensions, resampling) in IMAGES.items():
            source = open_ours(self.sources[name])
            for frame, arguments, translation in FRAMES:
                expected = gdal.Translate("", source, format="MEM", resampleAlg=resampling, **translation)
                for extension in extensions:
                    with self.subTest(image=name, frame=frame, output=extension):
                        output = os.path.join(self.folder, "%s_%s_%s.%s" % (name, frame, extension, extension))
                        result = run_kaspot(*arguments, self.sources[name], output)
                        self.assertEqual((result.returncode, result.stderr), (0, ""))
                        self.check(output, extension, expected)

    def test_the_batch_form_and_standard_output_take_them(self):
        source = open_ours(self.sources["grey_geographic"])
        expected = gdal.Translate("", source, format="MEM", resampleAlg="average", srcWin=[1, 2, 10, 6], width=4,
                                  height=2)
        frame = ["--window", "1,2,10,6", "--size", "4"]
        folder = os.path.join(self.folder, "out")
        os.mkdir(folder)
        result = run_kaspot("--to", "png", *frame, self.sources["grey_geographic"], self.sources["uint16"], folder)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.check(os.path.join(folder, "grey_geographic.png"), "png", expected)
        piped = os.path.join(self.folder, "piped.pgm")
        with open(piped, "wb") as out:
            subprocess.run([KASPOT, "convert", "--to", "pgm", *frame, self.sources["grey_geographic"], "-"],
                           stdout=out, check=True)
        numpy.testing.assert_array_equal(gdal.Open(piped).ReadAsArray(), expected.ReadAsArray())

    def test_a_stretch_takes_the_range_of_the_window(self):
        # The window holds values 10 to 20 alone; the image beyond it reaches 0 and 255.
        samples = numpy.full(COLUMNS * ROWS, 255, numpy.uint8)
        samples[0] = 0
        grid = samples.reshape(ROWS, COLUMNS)
        grid[4:6, 4:8] = [[10, 12, 14, 16], [18, 20, 20, 20]]
        image = self.image("ranged", layout_header(COLUMNS, ROWS, "NBITS 8"), bytes(grid.ravel()))
        output = os.path.join(self.folder, "ranged.pgm")
        result = run_kaspot("--stretch", "--window", "4,4,4,2", "--size", "2x1", image, output)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        # The means of 2 x 2 pixels, 15 and 17.5 (18), then 10 to black and 20 to white: 127.5 (128) and 204.
        self.assertEqual(gdal.Open(output).ReadAsArray().tolist(), [[128, 204]])


if __name__ == "__main__":
    unittest.main()
