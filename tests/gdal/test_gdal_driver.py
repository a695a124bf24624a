"""The GeoSPOT driver through GDAL itself: pixels, colour tables, georeferencing, rows in any order, GDAL's
tools, agreement with GDAL's own reader of this header family, and bad input.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so; GEOSPOT_SAMPLES the samples folder."""

import hashlib
import os
import random
import shutil
import subprocess
import sys
import threading
import time
import unittest

import numpy
from osgeo import gdal

from geospot_files import (OURS, UTM_33N_PRJ, TemporaryFolder, color_file, formats_entry, layout_header, open_ours,
                           read_color_file)

gdal.UseExceptions()

SAMPLES = os.environ["GEOSPOT_SAMPLES"]
GREY_RAMP = [(i, i, i) for i in range(256)]


def pixels(dataset):
    return numpy.stack([dataset.GetRasterBand(b).ReadAsArray() for b in range(1, dataset.RasterCount + 1)])


def color_entries(band):
    table = band.GetColorTable()
    return [table.GetColorEntry(i)[:3] for i in range(table.GetCount())]


def sample_path(name):
    return os.path.join(SAMPLES, name)


def raw_rows(path, rows, stride, skip=0):
    with open(path, "rb") as image:
        data = image.read()
    return numpy.frombuffer(data[skip:skip + rows * stride], dtype=numpy.uint8).reshape(rows, stride)


class Samples(unittest.TestCase):
    def test_relief_is_a_palette_band_with_the_colour_file_and_the_stored_bytes(self):
        path = sample_path("relief.bil")
        dataset = open_ours(path)
        self.assertEqual(dataset.GetDriver().ShortName, "GeoSPOT")
        self.assertEqual((dataset.RasterXSize, dataset.RasterYSize, dataset.RasterCount), (320, 240, 1))
        band = dataset.GetRasterBand(1)
        self.assertEqual(band.DataType, gdal.GDT_Byte)
        self.assertEqual(band.GetColorInterpretation(), gdal.GCI_PaletteIndex)
        self.assertEqual(color_entries(band), read_color_file(sample_path("relief.clr")))
        numpy.testing.assert_array_equal(band.ReadAsArray(), raw_rows(path, 240, 320))
        self.assertEqual(dataset.GetGeoTransform(), (512000.0, 30.0, 0.0, 5208000.0, 0.0, -30.0))

    def test_scene_stored_blue_first_comes_as_red_green_blue(self):
        path = sample_path("scene.bil")
        dataset = open_ours(path)
        self.assertEqual((dataset.RasterXSize, dataset.RasterYSize, dataset.RasterCount), (256, 192, 3))
        interpretations = [dataset.GetRasterBand(b).GetColorInterpretation() for b in (1, 2, 3)]
        self.assertEqual(interpretations, [gdal.GCI_RedBand, gdal.GCI_GreenBand, gdal.GCI_BlueBand])
        rows = raw_rows(path, 192, 768)
        stored_blue_green_red = [rows[:, 0:256], rows[:, 256:512], rows[:, 512:768]]
        numpy.testing.assert_array_equal(pixels(dataset), numpy.stack(stored_blue_green_red[::-1]))
        self.assertIsNone(dataset.GetRasterBand(1).GetColorTable())


class Layouts(TemporaryFolder):
    def test_padded_rows_and_record_skips_give_the_samples_only(self):
        cases = [
            # name, header after NCOLS and NROWS, stored bytes, expected rows
            ("padded", ["BANDROWBYTES 8", "TOTALROWBYTES 8"],
             [1, 2, 3, 4, 5, 0, 0, 0, 11, 12, 13, 14, 15, 0, 0, 0], [[1, 2, 3, 4, 5], [11, 12, 13, 14, 15]]),
            ("record_skip", ["RECORDSKIPBYTES 3"],
             [9, 9, 9, 1, 2, 3, 4, 5, 9, 9, 9, 11, 12, 13, 14, 15], [[1, 2, 3, 4, 5], [11, 12, 13, 14, 15]]),
            ("skip_and_padding", ["SKIPBYTES 4", "RECORDSKIPBYTES 1", "TOTALROWBYTES 7"],
             [7, 7, 7, 7, 9, 1, 2, 3, 4, 5, 0, 9, 11, 12, 13, 14, 15, 0], [[1, 2, 3, 4, 5], [11, 12, 13, 14, 15]]),
        ]
        for name, keys, data, expected in cases:
            with self.subTest(name):
                path = self.image(name, layout_header(5, 2, *keys), data)
                numpy.testing.assert_array_equal(self.first_band(path).ReadAsArray(), expected)

    def test_band_order_codes(self):
        # Two columns, one row, band records 10 11 | 20 21 | 30 31, each after one record-skip byte.
        data = [0, 10, 11, 0, 20, 21, 0, 30, 31]
        first, second, third = [10, 11], [20, 21], [30, 31]
        cases = [(None, [first, second, third]), ("1", [first, second, third]), ("123", [first, second, third]),
                 ("3", [third, second, first]), ("321", [third, second, first])]
        for code, expected in cases:
            with self.subTest(BAND_RGB=code):
                keys = ["NBANDS 3", "RECORDSKIPBYTES 1"] + (["BAND_RGB " + code] if code else [])
                path = self.image("rgb%s" % code, layout_header(2, 1, *keys), data)
                numpy.testing.assert_array_equal(pixels(open_ours(path)), [[row] for row in expected])

    def test_sixteen_bit_samples_in_either_byte_order(self):
        values = [0x0102, 0xFFFE, 1000, 0]
        big = b"".join(v.to_bytes(2, "big") for v in values)
        little = b"".join(v.to_bytes(2, "little") for v in values)
        signed = numpy.array(values, dtype=numpy.uint16).view(numpy.int16)
        cases = [
            ("motorola", ["BYTEORDER M"], big, gdal.GDT_UInt16, values),
            ("motorola_word", ["BYTEORDER MOTOROLA"], big, gdal.GDT_UInt16, values),
            ("intel", ["BYTEORDER I"], little, gdal.GDT_UInt16, values),
            ("unstated", [], big, gdal.GDT_UInt16, values),
            ("signed_intel", ["BYTEORDER I", "PIXELTYPE SIGNEDINT"], little, gdal.GDT_Int16, signed),
            ("signed_motorola", ["BYTEORDER M", "PIXELTYPE SIGNEDINT"], big, gdal.GDT_Int16, signed),
        ]
        for name, keys, data, data_type, expected in cases:
            with self.subTest(name):
                path = self.image(name, layout_header(2, 2, "NBITS 16", *keys), data)
                band = self.first_band(path)
                self.assertEqual(band.DataType, data_type)
                self.assertIsNone(band.GetColorTable())
                numpy.testing.assert_array_equal(band.ReadAsArray(), numpy.reshape(expected, (2, 2)))

    def test_packed_samples_unpack_to_bytes_first_sample_high(self):
        cases = [
            (1, 10, [0b10110010, 0b11000000], [1, 0, 1, 1, 0, 0, 1, 0, 1, 1]),
            (2, 5, [0b00011011, 0b10000000], [0, 1, 2, 3, 2]),
            (4, 5, [0x12, 0x34, 0x5F], [1, 2, 3, 4, 5]),
        ]
        for bits, columns, data, expected in cases:
            with self.subTest(NBITS=bits):
                keys = ["NBITS %d" % bits, "BANDROWBYTES %d" % len(data), "TOTALROWBYTES %d" % len(data)]
                path = self.image("packed%d" % bits, layout_header(columns, 1, *keys), data)
                band = self.first_band(path)
                self.assertEqual(band.DataType, gdal.GDT_Byte)
                self.assertEqual(band.GetMetadataItem("NBITS", "IMAGE_STRUCTURE"), str(bits))
                numpy.testing.assert_array_equal(band.ReadAsArray(), [expected])


class ColourTables(TemporaryFolder):
    def test_colour_file_by_line_order_and_low_bytes(self):
        entries = [(i, 255 - i, (7 * i) % 256) for i in range(256)]
        entries[5] = (300, 2, 3)  # the low 8 bits: 44
        text = color_file(entries, index_column=range(255, -1, -1))
        expected = [(r & 0xFF, g, b) for r, g, b in entries]
        for extension in (".clr", ".pal"):
            with self.subTest(extension):
                path = self.image("table" + extension[1:], layout_header(2, 1), [5, 250], {extension: text})
                band = self.first_band(path)
                self.assertEqual(band.GetColorInterpretation(), gdal.GCI_PaletteIndex)
                self.assertEqual(color_entries(band), expected)
                numpy.testing.assert_array_equal(band.ReadAsArray(), [[5, 250]])

    def test_without_a_colour_file_no_table_and_with_one_the_module_cannot_read_the_grey_ramp(self):
        path = self.image("none", layout_header(3, 1), [0, 128, 255])
        band = self.first_band(path)
        self.assertIsNone(band.GetColorTable())
        self.assertEqual(band.GetColorInterpretation(), gdal.GCI_Undefined)
        # Ten lines are no table to the module, which lends the grey ramp; GeoSPOT alone shows that.
        path = self.image("short_clr", layout_header(3, 1), [0, 128, 255], {".clr": color_file([(1, 2, 3)] * 10)})
        self.assertEqual(color_entries(self.first_band(path)), GREY_RAMP)


class RowOrder(TemporaryFolder):
    def read_rows(self, path, order):
        """Rows read one at a time in ORDER on a fresh dataset, each read twice with GDAL's cache dropped."""
        dataset = open_ours(path)
        width, height = dataset.RasterXSize, dataset.RasterYSize
        bands = [dataset.GetRasterBand(b) for b in range(1, dataset.RasterCount + 1)]
        result = numpy.zeros((len(bands), height, width), dtype=numpy.uint8)
        for row in order:
            for _ in range(2):
                for index in reversed(range(len(bands))):
                    result[index, row] = bands[index].ReadAsArray(0, row, width, 1)[0]
                    bands[index].FlushCache()
        return result

    def test_rows_backwards_at_random_and_twice_equal_rows_in_order(self):
        padded = self.image("padded_rows", layout_header(5, 40, "SKIPBYTES 3", "RECORDSKIPBYTES 2", "TOTALROWBYTES 9"),
                            [1, 2, 3] + [(r * 9 + i) % 256 for r in range(40) for i in range(9)])
        for path in (padded, sample_path("scene.bil"), sample_path("relief.bil")):
            with self.subTest(os.path.basename(path)):
                height = open_ours(path).RasterYSize
                in_order = pixels(open_ours(path))
                shuffled = list(range(height))
                random.Random(12).shuffle(shuffled)
                for order in (range(height), range(height - 1, -1, -1), shuffled, [3, 0, 3, 1, 0]):
                    got = self.read_rows(path, order)
                    for row in set(order):
                        numpy.testing.assert_array_equal(got[:, row], in_order[:, row])

    def test_rows_the_file_lost_after_opening_are_errors(self):
        path = self.image("shrinks", layout_header(4, 3), list(range(12)))
        dataset = open_ours(path)
        os.truncate(path, 6)
        band = dataset.GetRasterBand(1)
        numpy.testing.assert_array_equal(band.ReadAsArray(0, 0, 4, 1), [[0, 1, 2, 3]])
        with self.assertRaisesRegex(RuntimeError, "row 2 of .* could not be read"):
            band.ReadAsArray(0, 2, 4, 1)


class GdalTools(TemporaryFolder):
    def translate(self, source, output, output_format):
        subprocess.run(["gdal_translate", "-q", "-if", "GeoSPOT", "-of", output_format, source, output],
                       check=True, capture_output=True)
        return gdal.Open(output)

    def test_translate_to_geotiff_and_png_reads_back_the_same(self):
        sixteen = self.image("sixteen", layout_header(3, 2, "NBITS 16", "BYTEORDER I", "ULXMAP 10", "ULYMAP 20",
                                                      "XDIM 2", "YDIM 4"),
                             b"".join(v.to_bytes(2, "little") for v in [1, 300, 65535, 7, 0, 4096]))
        for source in (sample_path("relief.bil"), sample_path("scene.bil"), sixteen):
            original = open_ours(source)
            for output_format, extension in (("GTiff", ".tif"), ("PNG", ".png")):
                with self.subTest(source=os.path.basename(source), format=output_format):
                    name = os.path.splitext(os.path.basename(source))[0] + extension
                    copy = self.translate(source, os.path.join(self.folder, name), output_format)
                    numpy.testing.assert_array_equal(pixels(copy), pixels(original))
                    self.assertEqual(copy.GetGeoTransform(), original.GetGeoTransform())
                    if original.GetRasterBand(1).GetColorTable() is not None:
                        self.assertEqual(color_entries(copy.GetRasterBand(1)),
                                         color_entries(original.GetRasterBand(1)))

    def test_without_a_driver_named_ours_is_asked_before_gdals_own(self):
        # GDAL registers its plug-ins before its built-in drivers; a file the module does not recognise is left
        # to the others.
        self.assertEqual(gdal.Open(sample_path("relief.bil")).GetDriver().ShortName, "GeoSPOT")
        info = subprocess.run(["gdalinfo", sample_path("scene.bil")], check=True, capture_output=True, text=True)
        self.assertIn("Driver: GeoSPOT/GeoSPOT", info.stdout)
        longer = self.image("longer", layout_header(4, 2), list(range(9)))
        self.assertEqual(gdal.Open(longer).GetDriver().ShortName, "EHdr")

    def test_gdalinfo_lists_the_driver_and_reads_with_it(self):
        formats = subprocess.run(["gdalinfo", "--formats"], check=True, capture_output=True, text=True).stdout
        self.assertEqual(formats_entry(formats), ("raster", "rov"))
        info = subprocess.run(["gdalinfo", "-if", "GeoSPOT", sample_path("scene.bil")], check=True,
                              capture_output=True, text=True).stdout
        self.assertIn("Driver: GeoSPOT/GeoSPOT", info)
        self.assertIn("ColorInterp=Blue", info)


class AgainstGdalsOwnReader(TemporaryFolder):
    """Where GDAL's own reader reads this header family rightly (rows without padding, bands in file order),
    both drivers agree on every pixel, the geotransform and the spatial reference."""

    def assert_same(self, path):
        ours = open_ours(path)
        theirs = gdal.OpenEx(path, gdal.OF_RASTER, allowed_drivers=["EHdr"])
        self.assertEqual(ours.GetDriver().ShortName, "GeoSPOT")
        numpy.testing.assert_array_equal(pixels(ours), pixels(theirs))
        self.assertEqual([ours.GetRasterBand(1).DataType], [theirs.GetRasterBand(1).DataType])
        self.assertEqual(ours.GetGeoTransform(), theirs.GetGeoTransform())
        ours_srs, theirs_srs = ours.GetSpatialRef(), theirs.GetSpatialRef()
        self.assertEqual(ours_srs is None, theirs_srs is None)
        if ours_srs is not None:
            self.assertTrue(ours_srs.IsSame(theirs_srs))
            self.assertEqual(ours_srs.GetUTMZone(), 33)

    def test_relief_with_a_projection_file(self):
        path = os.path.join(self.folder, "relief.bil")
        for extension in (".bil", ".hdr"):
            shutil.copy(sample_path("relief" + extension), os.path.join(self.folder, "relief" + extension))
        with open(os.path.join(self.folder, "relief.prj"), "w", encoding="ascii") as prj:
            prj.write(UTM_33N_PRJ)
        self.assert_same(path)

    def test_sixteen_bit_and_byte_images_with_georeferencing(self):
        values = [0, 1, 0x1234, 0xFFFF, 0x8000, 77]
        cases = [
            ("big", ["NBITS 16", "BYTEORDER M"], b"".join(v.to_bytes(2, "big") for v in values)),
            ("little", ["NBITS 16", "BYTEORDER I"], b"".join(v.to_bytes(2, "little") for v in values)),
            ("unstated", ["NBITS 16"], b"".join(v.to_bytes(2, "big") for v in values)),
            ("signed", ["NBITS 16", "BYTEORDER I", "PIXELTYPE SIGNEDINT"],
             b"".join(v.to_bytes(2, "little") for v in values)),
            ("bytes", [], bytes(values[:2] + [200, 255, 128, 77])),
            ("negative_no_data", ["NBITS 16", "NODATA -9999"], b"".join(v.to_bytes(2, "big") for v in values)),
        ]
        georeferencing = ["ULXMAP -73.25", "ULYMAP 45.5", "XDIM 0.25", "YDIM 0.125"]
        for name, keys, data in cases:
            with self.subTest(name):
                path = self.image(name, layout_header(3, 2, *keys, *georeferencing), data, {".prj": UTM_33N_PRJ})
                self.assert_same(path)
                ours = self.first_band(path)
                theirs = self.first_band(path, ["EHdr"])
                self.assertEqual(ours.GetNoDataValue(), theirs.GetNoDataValue())


class BadInput(TemporaryFolder):
    def snapshot(self):
        result = {}
        for name in sorted(os.listdir(self.folder)):
            with open(os.path.join(self.folder, name), "rb") as content:
                result[name] = hashlib.sha256(content.read()).hexdigest()
        return result

    def test_files_the_module_does_not_recognise_are_left_to_others_and_named_when_asked(self):
        cases = [
            ("short", layout_header(4, 2), list(range(7))),
            ("long", layout_header(4, 2), list(range(9))),
            ("no_rows", ["NCOLS 4"], list(range(8))),
            ("padding_unwritten", layout_header(5, 2, "TOTALROWBYTES 8"), list(range(10))),
        ]
        for name, header, data in cases:
            with self.subTest(name):
                path = self.image(name, header, data)
                self.assertIsNone(gdal.IdentifyDriverEx(path, allowed_drivers=OURS))
                with self.assertRaisesRegex(RuntimeError, "GeoSPOT: cannot show .*not recognised as a GeoSPOT image"):
                    open_ours(path)
        headerless = os.path.join(self.folder, "headerless.bil")
        with open(headerless, "wb") as image:
            image.write(bytes(8))
        self.assertIsNone(gdal.IdentifyDriverEx(headerless, allowed_drivers=OURS))

    def test_images_the_driver_cannot_show_are_declined_silently_and_explained_when_asked(self):
        cases = [
            ("two_bands", layout_header(2, 1, "NBANDS 2"), 4, "module refused"),
            ("unknown_band_order", layout_header(2, 1, "NBANDS 3", "BAND_RGB 213"), 6, "module refused"),
            ("twelve_bits", layout_header(2, 1, "NBITS 12", "BANDROWBYTES 3"), 3, "NBITS 12 is not supported"),
            ("three_bands_of_16_bits", layout_header(2, 1, "NBANDS 3", "NBITS 16"), 12, "three bands of NBITS 16"),
            ("packed_row_too_short", layout_header(5, 1, "NBITS 4"), 2, "fewer than NCOLS 5 samples of NBITS 4"),
            ("band_record_too_short", layout_header(4, 1, "NBANDS 3", "BANDROWBYTES 2"), 6,
             "band record holds 2 bytes, fewer than NCOLS 4"),
            ("rows_shorter_than_record_skip", layout_header(3, 2, "RECORDSKIPBYTES 2", "TOTALROWBYTES 4"), 8,
             "holds 2 sample bytes"),
            ("band_sequential", layout_header(2, 1, "NBANDS 3", "LAYOUT BSQ"), 6, "LAYOUT BSQ"),
            ("band_interleaved_by_pixel", layout_header(2, 1, "NBANDS 3", "LAYOUT bip"), 6, "LAYOUT BIP"),
            ("float", layout_header(2, 1, "NBITS 32", "PIXELTYPE FLOAT"), 8, "PIXELTYPE FLOAT"),
        ]
        for name, header, size, reason in cases:
            with self.subTest(name):
                path = self.image(name, header, bytes(range(size)))
                before = self.snapshot()
                self.assertIsNone(gdal.IdentifyDriverEx(path, allowed_drivers=OURS))
                with self.assertRaisesRegex(RuntimeError, "GeoSPOT: cannot show .*" + reason):
                    open_ours(path)
                tool = subprocess.run(["gdalinfo", "-if", "GeoSPOT", path], capture_output=True, text=True)
                self.assertEqual(tool.returncode, 1, tool.stderr)
                self.assertIn(reason, tool.stderr)
                # With every driver allowed, no word from this one: GDAL goes on to its next driver.
                anyone = subprocess.run(["gdalinfo", path], capture_output=True, text=True)
                self.assertNotIn("GeoSPOT", anyone.stdout + anyone.stderr)
                self.assertEqual(self.snapshot(), before)

    def test_a_header_rewritten_while_it_is_read_never_kills_the_process(self):
        """A process opening the image again and again while another program cuts its header short and writes it
        whole again: each open succeeds or fails, and the process lives on."""
        header = layout_header(4, 2)
        header += ["COMMENT rewritten while it is read"] * (512 * 1024 // 35)
        path = self.image("rewritten", header, list(range(8)))
        whole = "".join(line + "\n" for line in header).encode("ascii")
        opener = (
            "import sys\nfrom osgeo import gdal\ngdal.UseExceptions()\nopened = 0\n"
            "for _ in range(300):\n"
            "    try:\n"
            "        opened += gdal.OpenEx(sys.argv[1], gdal.OF_RASTER, allowed_drivers=['GeoSPOT']) is not None\n"
            "    except RuntimeError:\n"
            "        pass\n"
            "print(opened)\n"
        )
        stop = threading.Event()

        def rewrite():
            with open(path[:-4] + ".hdr", "r+b", buffering=0) as text:
                while not stop.is_set():
                    text.truncate(8)
                    os.pwrite(text.fileno(), whole, 0)
                    time.sleep(0.0002)

        rewriter = threading.Thread(target=rewrite)
        rewriter.start()
        try:
            child = subprocess.run([sys.executable, "-c", opener, path], capture_output=True, text=True, timeout=120)
        finally:
            stop.set()
            rewriter.join()
        self.assertEqual(child.returncode, 0, "ended by signal %d" % -child.returncode if child.returncode < 0
                         else child.stderr)
        self.assertGreater(int(child.stdout), 0, "no open read the header whole")

    def test_control_bytes_in_names_are_escaped_in_the_drivers_messages(self):
        path = self.image("bad\x1b[2J\x9b1m", layout_header(4, 2), list(range(7)))
        tool = subprocess.run(["gdalinfo", "-if", "GeoSPOT", path], capture_output=True)
        self.assertEqual(tool.returncode, 1, tool.stderr)
        # The driver's line; gdalinfo's own line after it names the file as it is.
        said = [line for line in tool.stderr.decode("latin-1").split("\n") if "GeoSPOT: cannot show" in line]
        self.assertEqual(len(said), 1, tool.stderr)
        self.assertIn("bad\\x1b[2J\\xc2\\x9b1m.bil", said[0])  # U+009B as UTF-8, C2 9B
        self.assertNotIn("\x1b", said[0])
        self.assertNotIn("\x9b", said[0])

    def test_update_access_is_not_supported(self):
        path = self.image("update", layout_header(2, 1), [1, 2])
        before = self.snapshot()
        with self.assertRaisesRegex(RuntimeError, "reads only"):
            gdal.OpenEx(path, gdal.OF_RASTER | gdal.OF_UPDATE, allowed_drivers=OURS)
        self.assertEqual(gdal.GetLastErrorNo(), gdal.CPLE_NotSupported)
        self.assertEqual(self.snapshot(), before)


if __name__ == "__main__":
    unittest.main()
