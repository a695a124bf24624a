"""Whole-row reads through the GeoSPOT driver: every request that reads full-width rows (the driver answers those
from the module's rows directly) and every other request (GDAL's block path) give the pixels the test works out
from the stored bytes, and the same pixels as reading the image block by block, for every sample size, band
order, padding, band list, buffer type and buffer spacing.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so."""

import os
import random
import shutil
import tempfile
import unittest

import numpy
from osgeo import gdal, gdal_array

from geospot_files import layout_header, write_image

gdal.UseExceptions()

SENTINEL = 0xA5


def random_bytes(generator, count):
    return generator.integers(0, 256, size=count, dtype=numpy.uint8)


def pack_samples(values, bits):
    """One row of samples of BITS each, the first sample in a byte's high bits, the last byte filled with zeros."""
    bit_rows = numpy.unpackbits(numpy.asarray(values, dtype=numpy.uint8)[:, None], axis=1)[:, 8 - bits:]
    return numpy.packbits(bit_rows.reshape(-1))


class Image:
    """An image written for the tests, with the pixels the driver must show: bands x rows x columns."""

    def __init__(self, path, expected):
        self.path = path
        self.expected = expected

    @property
    def bands(self):
        return self.expected.shape[0]


def one_band_bytes(folder, generator):
    # SKIPBYTES before the first row, RECORDSKIPBYTES before each row's samples, padding after them.
    columns, rows, skip, record_skip, total = 37, 9, 5, 2, 45
    data = random_bytes(generator, skip + rows * total)
    rows_stored = data[skip:].reshape(rows, total)
    keys = ["SKIPBYTES %d" % skip, "RECORDSKIPBYTES %d" % record_skip, "TOTALROWBYTES %d" % total]
    path = write_image(folder, "byte_padded", layout_header(columns, rows, *keys), data.tobytes())
    return Image(path, rows_stored[None, :, record_skip:record_skip + columns].copy())


def one_band_packed(folder, generator, bits):
    columns, rows = 13, 6
    values = generator.integers(0, 1 << bits, size=(rows, columns), dtype=numpy.uint8)
    packed = [pack_samples(row, bits) for row in values]
    row_bytes = len(packed[0]) + 1  # one byte of padding a row
    data = b"".join(row.tobytes() + b"\xff" for row in packed)
    keys = ["NBITS %d" % bits, "BANDROWBYTES %d" % row_bytes, "TOTALROWBYTES %d" % row_bytes]
    path = write_image(folder, "bits%d" % bits, layout_header(columns, rows, *keys), data)
    return Image(path, values[None])


def one_band_16(folder, generator, name, keys, dtype):
    columns, rows = 21, 5
    info = numpy.iinfo(dtype)
    values = generator.integers(info.min, info.max, size=(rows, columns), endpoint=True).astype(dtype)
    path = write_image(folder, name, layout_header(columns, rows, "NBITS 16", *keys), values.tobytes())
    return Image(path, values[None])


def three_bands(folder, generator):
    # Band records side by side in each row, red green blue, without padding.
    columns, rows = 37, 8
    records = random_bytes(generator, rows * 3 * columns).reshape(rows, 3, columns)
    path = write_image(folder, "rgb", layout_header(columns, rows, "NBANDS 3"), records.tobytes())
    return Image(path, records.transpose(1, 0, 2).copy())


def three_bands_blue_first_padded(folder, generator):
    # BAND_RGB 321: the file holds blue, green, red; each record after RECORDSKIPBYTES and padded to BANDROWBYTES,
    # each row padded to TOTALROWBYTES.
    columns, rows, skip, record_skip, record, total = 37, 6, 4, 2, 40, 131
    data = random_bytes(generator, skip + rows * total)
    stored = data[skip:].reshape(rows, total)[:, :3 * (record_skip + record)].reshape(rows, 3, record_skip + record)
    samples = stored[:, :, record_skip:record_skip + columns]
    keys = ["NBANDS 3", "BAND_RGB 321", "SKIPBYTES %d" % skip, "RECORDSKIPBYTES %d" % record_skip,
            "BANDROWBYTES %d" % record, "TOTALROWBYTES %d" % total]
    path = write_image(folder, "rgb321_padded", layout_header(columns, rows, *keys), data.tobytes())
    return Image(path, samples[:, ::-1].transpose(1, 0, 2).copy())


def write_images(folder):
    generator = numpy.random.default_rng(80)
    return {
        "byte_padded": one_band_bytes(folder, generator),
        "bits1": one_band_packed(folder, generator, 1),
        "bits2": one_band_packed(folder, generator, 2),
        "bits4": one_band_packed(folder, generator, 4),
        "uint16_motorola": one_band_16(folder, generator, "uint16_motorola", ["BYTEORDER M"], ">u2"),
        "int16_intel": one_band_16(folder, generator, "int16_intel", ["BYTEORDER I", "PIXELTYPE SIGNEDINT"], "<i2"),
        "rgb": three_bands(folder, generator),
        "rgb321_padded": three_bands_blue_first_padded(folder, generator),
    }


def converted(values, gdal_type):
    """VALUES in GDAL_TYPE as GDAL converts integers: clamped to the type's range."""
    dtype = numpy.dtype(gdal_array.GDALTypeCodeToNumericTypeCode(gdal_type))
    if dtype.kind in "ui":
        info = numpy.iinfo(dtype)
        values = numpy.clip(values.astype(numpy.int64), info.min, info.max)
    return values.astype(dtype)


def spaced_buffer(samples, pixel_space, line_space, band_space):
    """The bytes a read of SAMPLES (bands x rows x columns, native order) leaves in a buffer filled with SENTINEL,
    each sample at band x band_space + row x line_space + column x pixel_space."""
    bands, rows, columns = samples.shape
    size = samples.dtype.itemsize
    offsets = (numpy.arange(bands)[:, None, None] * band_space + numpy.arange(rows)[None, :, None] * line_space +
               numpy.arange(columns)[None, None, :] * pixel_space)
    buffer = numpy.full(int(offsets.max()) + size + 7, SENTINEL, dtype=numpy.uint8)
    sample_bytes = samples.view(numpy.uint8).reshape(bands, rows, columns, size)
    # Band after band: where bands lie on one another, the last one read stays.
    for band in range(bands):
        for byte in range(size):
            buffer[offsets[band] + byte] = sample_bytes[band, ..., byte]
    return buffer


class WholeRowsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="geospot-rows-")
        cls.images = write_images(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def open(self, image):
        return gdal.OpenEx(image.path, gdal.OF_RASTER, allowed_drivers=["GeoSPOT"])

    def each_image(self):
        """(name, image, dataset) for every image, each dataset newly opened."""
        return [(name, image, self.open(image)) for name, image in self.images.items()]


def windows(width, height):
    return [(0, 0, width, height), (0, 2, width, 3), (0, height - 1, width, 1), (3, 1, 5, 4), (1, 0, width - 1, 2)]


def band_lists(band_count):
    return [None] if band_count == 1 else [None, [3, 2, 1], [2], [1, 3], [2, 2, 1]]


def buffer_types(band_type):
    conversions = {gdal.GDT_Byte: [gdal.GDT_UInt16, gdal.GDT_Float32],
                   gdal.GDT_UInt16: [gdal.GDT_Byte, gdal.GDT_Int16, gdal.GDT_Int32],
                   gdal.GDT_Int16: [gdal.GDT_UInt16, gdal.GDT_Float64]}
    return [band_type] + conversions[band_type]


class Requests(WholeRowsTest):
    def test_block_by_block_reads_the_expected_pixels(self):
        for name, image, dataset in self.each_image():
            with self.subTest(name):
                band_type = dataset.GetRasterBand(1).DataType
                dtype = numpy.dtype(gdal_array.GDALTypeCodeToNumericTypeCode(band_type))
                blocks = numpy.stack([
                    numpy.stack([numpy.frombuffer(dataset.GetRasterBand(b).ReadBlock(0, row), dtype=dtype)
                                 for row in range(dataset.RasterYSize)])
                    for b in range(1, dataset.RasterCount + 1)])
                numpy.testing.assert_array_equal(blocks, image.expected)

    def test_dataset_reads_every_window_band_list_type_and_interleave(self):
        for name, image, dataset in self.each_image():
            with self.subTest(name):
                band_type = dataset.GetRasterBand(1).DataType
                for window in windows(dataset.RasterXSize, dataset.RasterYSize):
                    x, y, width, height = window
                    for band_list in band_lists(image.bands):
                        chosen = image.expected[[b - 1 for b in (band_list or range(1, image.bands + 1))]]
                        for buffer_type in buffer_types(band_type):
                            want = converted(chosen[:, y:y + height, x:x + width], buffer_type)
                            for interleave in ("band", "pixel"):
                                with self.subTest(window=window, bands=band_list, type=buffer_type,
                                                  interleave=interleave):
                                    got = dataset.ReadAsArray(x, y, width, height, buf_type=buffer_type,
                                                              band_list=band_list, interleave=interleave)
                                    got = got.reshape(want.shape) if interleave == "band" else (
                                        got.reshape(height, width, -1).transpose(2, 0, 1))
                                    self.assertEqual(got.dtype, want.dtype)
                                    numpy.testing.assert_array_equal(got, want)

    def test_band_reads_every_window_and_type(self):
        for name, image, dataset in self.each_image():
            with self.subTest(name):
                for index in range(image.bands):
                    band = dataset.GetRasterBand(index + 1)
                    for x, y, width, height in windows(dataset.RasterXSize, dataset.RasterYSize):
                        for buffer_type in buffer_types(band.DataType):
                            with self.subTest(band=index + 1, window=(x, y, width, height), type=buffer_type):
                                got = band.ReadAsArray(x, y, width, height, buf_type=buffer_type)
                                want = converted(image.expected[index, y:y + height, x:x + width], buffer_type)
                                self.assertEqual(got.dtype, want.dtype)
                                numpy.testing.assert_array_equal(got, want)

    def test_scaled_reads_match_gdals_own_resampling_of_the_same_pixels(self):
        for name, image, dataset in self.each_image():
            with self.subTest(name):
                width, height = dataset.RasterXSize, dataset.RasterYSize
                native = image.expected.astype(image.expected.dtype.newbyteorder("="))
                in_memory = gdal_array.OpenArray(native if image.bands > 1 else native[0])
                for size in ((width * 2, height * 2), (width // 2, height // 2)):
                    with self.subTest(buffer_size=size):
                        got = dataset.ReadAsArray(buf_xsize=size[0], buf_ysize=size[1])
                        want = in_memory.ReadAsArray(buf_xsize=size[0], buf_ysize=size[1])
                        numpy.testing.assert_array_equal(got, want)

    def test_caller_spacing_puts_each_sample_in_place_and_leaves_the_gaps(self):
        for name, image, dataset in self.each_image():
            with self.subTest(name):
                bands, rows, columns = image.expected.shape
                native = image.expected.astype(image.expected.dtype.newbyteorder("="))
                s = native.dtype.itemsize
                layouts = [
                    ("band planes", s, s * columns, s * columns * rows),
                    ("pixel interleaved", s * bands, s * bands * columns, s),
                    ("pixel interleaved with gaps", s * (bands + 1), s * (bands + 1) * columns + 3, s),
                    ("line interleaved", s, s * columns * bands, s * columns),
                    ("odd line space", s, s * columns + 1, (s * columns + 1) * rows),
                    ("odd pixel space", 2 * s + 3, (2 * s + 3) * columns, s),
                ("bands on one another", s, s * columns + 2, s),
                ]
                for name, pixel_space, line_space, band_space in layouts:
                    for band_list in band_lists(bands):
                        chosen = native[[b - 1 for b in (band_list or range(1, bands + 1))]]
                        for y, height in ((0, rows), (1, 2)):
                            with self.subTest(name, bands=band_list, rows=(y, height)):
                                want = spaced_buffer(chosen[:, y:y + height], pixel_space, line_space, band_space)
                                got = bytearray([SENTINEL]) * len(want)
                                dataset.ReadRaster(0, y, columns, height, band_list=band_list,
                                                   buf_pixel_space=pixel_space, buf_line_space=line_space,
                                                   buf_band_space=band_space, buf_obj=got)
                                numpy.testing.assert_array_equal(numpy.frombuffer(got, dtype=numpy.uint8), want)

    def test_band_spacing_puts_each_sample_in_place_and_leaves_the_gaps(self):
        for name, image, dataset in self.each_image():
            with self.subTest(name):
                native = image.expected.astype(image.expected.dtype.newbyteorder("="))
                _, rows, columns = native.shape
                s = native.dtype.itemsize
                spacings = ((s, s * columns), (s + 1, (s + 1) * columns + 1), (2 * s, 2 * s * columns))
                for pixel_space, line_space in spacings:
                    for index in range(image.bands):
                        with self.subTest(band=index + 1, pixel_space=pixel_space, line_space=line_space):
                            want = spaced_buffer(native[index:index + 1], pixel_space, line_space, 0)
                            got = bytearray([SENTINEL]) * len(want)
                            band = dataset.GetRasterBand(index + 1)
                            band.ReadRaster(0, 0, columns, rows, buf_pixel_space=pixel_space,
                                            buf_line_space=line_space, buf_obj=got)
                            numpy.testing.assert_array_equal(numpy.frombuffer(got, dtype=numpy.uint8), want)


class RowsAndStream(WholeRowsTest):
    def test_whole_row_reads_and_block_reads_in_any_order_agree(self):
        shuffled = random.Random(80)
        for name, image, dataset in self.each_image():
            with self.subTest(name):
                height = dataset.RasterYSize
                dtype = image.expected.dtype.newbyteorder("=")
                for _ in range(12):
                    first = shuffled.randrange(height)
                    count = shuffled.randint(1, height - first)
                    block = shuffled.randrange(height)
                    with self.subTest(rows=(first, count), block=block):
                        got = dataset.ReadAsArray(0, first, dataset.RasterXSize, count).reshape(image.bands, count, -1)
                        numpy.testing.assert_array_equal(got, image.expected[:, first:first + count])
                        # A block GDAL does not hold yet: read from the stream between whole-row reads.
                        dataset.FlushCache()
                        for index in range(image.bands):
                            got = numpy.frombuffer(dataset.GetRasterBand(index + 1).ReadBlock(0, block), dtype=dtype)
                            numpy.testing.assert_array_equal(got, image.expected[index, block])

    def test_progress_reaches_the_end_and_a_cancel_stops_the_read(self):
        image = self.images["rgb"]
        dataset = self.open(image)
        seen = []
        dataset.ReadAsArray(callback=lambda done, message, data: seen.append(done) or 1)
        self.assertTrue(seen)
        self.assertEqual(seen, sorted(seen))
        self.assertEqual(seen[-1], 1.0)
        with self.assertRaisesRegex(RuntimeError, "User terminated"):
            dataset.ReadAsArray(callback=lambda done, message, data: 0)

    def test_a_row_the_file_lost_after_opening_fails_the_whole_read(self):
        source = self.images["rgb321_padded"]
        folder = tempfile.mkdtemp(prefix="geospot-rows-")
        self.addCleanup(shutil.rmtree, folder)
        for extension in (".bil", ".hdr"):
            shutil.copy(source.path[:-4] + extension, folder)
        path = os.path.join(folder, os.path.basename(source.path))
        dataset = gdal.OpenEx(path, gdal.OF_RASTER, allowed_drivers=["GeoSPOT"])
        os.truncate(path, os.path.getsize(path) - 200)
        numpy.testing.assert_array_equal(dataset.ReadAsArray(0, 0, dataset.RasterXSize, 2), source.expected[:, :2])
        with self.assertRaisesRegex(RuntimeError, "row 4 of .* could not be read"):
            dataset.ReadAsArray()


if __name__ == "__main__":
    unittest.main()
