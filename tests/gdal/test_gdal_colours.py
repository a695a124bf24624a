"""Colours, colour interpretation, statistics and the file list: with the plug-in installed an image shows as GDAL
alone (its EHdr reader) shows it. The plug-in claims what it shows alike, or where EHdr is plainly wrong (a .pal it
does not read, a colour table on each band of an RGB image, sub-byte samples it cannot read); everything else it
leaves to EHdr.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so."""

import json
import os
import subprocess
import sys
import unittest

import numpy
from osgeo import gdal

from geospot_files import OURS, TemporaryFolder, color_file, layout_header, open_ours

gdal.UseExceptions()
HERE = os.path.dirname(os.path.abspath(__file__))
EHDR = ["EHdr"]
SEVEN_CLASSES = [(230, 0, 0), (0, 160, 0), (0, 0, 200), (250, 220, 0), (120, 60, 0), (0, 200, 220), (90, 90, 90)]
ESRI_SEVEN = "# land cover, seven classes\n" + "".join(
    "%d %d %d %d\n" % (value, *colour) for value, colour in enumerate(SEVEN_CLASSES, start=1))
RAMP = [(i, 255 - i, (5 * i) % 256) for i in range(256)]


def table_entries(band):
    table = band.GetColorTable()
    return None if table is None else [table.GetColorEntry(i) for i in range(table.GetCount())]


def shown(path, drivers=None):
    """What a client sees of the image at path, opened by any driver or by the drivers named."""
    dataset = gdal.OpenEx(path, gdal.OF_RASTER, **({"allowed_drivers": drivers} if drivers else {}))
    bands = [dataset.GetRasterBand(b) for b in range(1, dataset.RasterCount + 1)]
    return {
        "driver": dataset.GetDriver().ShortName,
        "types": [gdal.GetDataTypeName(band.DataType) for band in bands],
        "interpretations": [gdal.GetColorInterpretationName(band.GetColorInterpretation()) for band in bands],
        "tables": [table_entries(band) for band in bands],
        "attribute tables": [band.GetDefaultRAT().GetRowCount() if band.GetDefaultRAT() else None for band in bands],
        "minimum": [band.GetMinimum() for band in bands],
        "maximum": [band.GetMaximum() for band in bands],
        "statistics": [band.GetStatistics(False, False) for band in bands],
        "hints": [band.GetMetadata("RENDERING_HINTS") for band in bands],
        "files": {os.path.basename(name) for name in dataset.GetFileList()},
        "pixels": [band.ReadAsArray().tolist() for band in bands],
    }


def stx(*lines):
    return {".stx": "".join(line + "\n" for line in lines)}


def esri_lines(pairs):
    return "".join("%d %d %d %d\n" % (value, *colour) for value, colour in pairs)


class BesideGdalsOwn(TemporaryFolder):
    """Each image opened with the plug-in and by EHdr alone, compared property by property."""

    def gdal_written(self, name, entries):
        """An image EHdr itself wrote from a paletted one (gdal_translate -of EHdr): its .clr has a line an entry."""
        source = gdal.GetDriverByName("MEM").Create("", 4, 1, 1, gdal.GDT_Byte)
        table = gdal.ColorTable()
        for index, colour in enumerate(entries):
            table.SetColorEntry(index, colour + (255,))
        source.GetRasterBand(1).SetColorTable(table)
        source.GetRasterBand(1).WriteArray(numpy.array([[0, 1, 2, len(entries) - 1]], dtype=numpy.uint8))
        path = os.path.join(self.folder, name + ".bil")
        gdal.GetDriverByName("EHdr").CreateCopy(path, source)
        return path

    def test_each_image_shows_as_gdal_alone_shows_it(self):
        sixteen = numpy.array([[0, 1], [2, 3]], dtype="<u2").tobytes()
        scan = [40, 50, 60, 80]
        three = [40, 50, 60, 70, 80, 90, 41, 51, 61, 71, 81, 91]
        cases = [
            # name, header keys after NCOLS 2 and NROWS 2, image bytes, side files, the driver that opens it with
            # the plug-in installed, what it shows otherwise than EHdr where EHdr is plainly wrong
            ("grey_scan", [], scan, {}, "GeoSPOT", ()),
            ("esri_seven_classes", [], [1, 2, 6, 7], {".clr": ESRI_SEVEN}, "EHdr", ()),
            ("esri_sparse", [], [0, 10, 200, 10], {".clr": esri_lines([(0, (0, 0, 0)), (10, (255, 0, 0)),
                                                                       (200, (0, 0, 255))])}, "EHdr", ()),
            ("esri_descending", [], [0, 1, 254, 255],
             {".clr": esri_lines((value, RAMP[value]) for value in range(255, -1, -1))}, "EHdr", ()),
            ("hash_comment", [], [0, 1, 254, 255], {".clr": "# a comment\n" + esri_lines(enumerate(RAMP))}, "EHdr",
             ()),
            ("full_table", [], [0, 1, 254, 255], {".clr": color_file(RAMP)}, "GeoSPOT", ()),
            ("short_pal", [], scan, {".pal": ESRI_SEVEN}, "GeoSPOT", ("files",)),
            ("full_pal", [], scan, {".pal": color_file(RAMP)}, "GeoSPOT", ("files", "interpretations", "tables")),
            ("clr_beside_16_bits", ["NBITS 16", "BYTEORDER I"], sixteen, {".clr": ESRI_SEVEN}, "GeoSPOT", ()),
            ("clr_beside_16_bits_out_of_bytes", ["NBITS 16", "BYTEORDER I"], sixteen,
             {".clr": "0 300 0 0\n1 0 0 0\n"}, "EHdr", ()),
            ("clr_beside_three_bands", ["NBANDS 3"], three, {".clr": ESRI_SEVEN}, "GeoSPOT",
             ("interpretations", "tables")),
            # A value no colour table holds: GDAL's reader gives an attribute table of the lines.
            ("clr_with_a_negative_value", [], [0, 1, 254, 255], {".clr": color_file(RAMP) + "-1 9 9 9\n"}, "EHdr",
             ()),
            ("clr_past_16_bits_beside_16_bits", ["NBITS 16", "BYTEORDER I"], sixteen,
             {".clr": ESRI_SEVEN + "70000 0 0 0\n"}, "EHdr", ()),
            # Three bands of red, green and blue take no colours of a .clr, and no attribute table of its lines.
            ("clr_with_a_negative_value_beside_three_bands", ["NBANDS 3"], three,
             {".clr": ESRI_SEVEN + "-9999 0 0 0\n"}, "GeoSPOT", ("interpretations", "tables", "attribute tables")),
            ("stx", [], scan, stx("1 40 80 57.5 14.79 45 75"), "GeoSPOT", ()),
            ("stx_partial", [], scan, stx("1 40 80 # #", "2 1 2 3 4"), "GeoSPOT", ()),
            ("stx_minimum_is_no_data", ["NODATA 40"], scan, stx("1 40 80 57.5 14.79"), "GeoSPOT", ()),
            ("stx_three_bands", ["NBANDS 3"], three, stx("1 40 60 50 8.2", "3 41 61 51 8.2"), "GeoSPOT",
             ("interpretations",)),
            ("header_range", ["MinValue 40", "MaxValue 80"], scan, {}, "GeoSPOT", ()),
            ("header_range_underscored", ["MIN_VALUE 40", "MAX_VALUE 80,5"], scan, {}, "GeoSPOT", ()),
            ("header_minimum_alone", ["MINVALUE 40"], scan, {}, "GeoSPOT", ()),
            ("header_range_and_stx", ["MINVALUE 0", "MAXVALUE 255"], scan, stx("1 40 80 57.5 14.79"), "GeoSPOT", ()),
        ]
        for name, keys, data, side_files, driver, plainly_wrong in cases:
            with self.subTest(name):
                path = self.image(name, layout_header(2, 2, *keys), data, side_files)
                ours, alone = shown(path), shown(path, EHDR)
                self.assertEqual(ours["driver"], driver)
                for key in alone.keys() - {"driver"}:
                    if key not in plainly_wrong:
                        self.assertEqual(ours[key], alone[key], key)

    def test_gdals_own_output_of_a_paletted_image(self):
        for name, entries, driver in (("sixteen_colours", RAMP[:16], "EHdr"), ("all_colours", RAMP, "GeoSPOT")):
            with self.subTest(name):
                path = self.gdal_written(name, entries)
                ours, alone = shown(path), shown(path, EHDR)
                self.assertEqual(ours["driver"], driver)
                self.assertEqual([entry[:3] for entry in ours["tables"][0]], entries)
                self.assertEqual(ours, dict(alone, driver=driver))

    def test_a_blue_first_image_takes_each_stx_line_for_the_band_stored_in_its_place(self):
        # Stored blue, green, red: the .stx's band 1 is the file's first, the blue band.
        path = self.image("blue_first", layout_header(2, 1, "NBANDS 3", "BAND_RGB 321"), [1, 2, 3, 4, 5, 6],
                          stx("1 1 2 1.5 0.5", "3 5 6 5.5 0.5"))
        dataset = open_ours(path)
        ranges = [(dataset.GetRasterBand(b).GetMinimum(), dataset.GetRasterBand(b).GetMaximum()) for b in (1, 2, 3)]
        self.assertEqual(ranges, [(5, 6), (None, None), (1, 2)])
        self.assertEqual(dataset.GetRasterBand(3).ReadAsArray().tolist(), [[1, 2]])

    def test_sub_byte_samples_gdals_own_reader_cannot_read_stay_visible(self):
        path = self.image("packed", layout_header(4, 2, "NBITS 4"), [0x0F, 0x8F, 0x12, 0x34])
        # GDAL 3.6's reader fails on every row; later ones read each byte as one sample.
        try:
            theirs = self.first_band(path, EHDR).ReadAsArray().tolist()
        except RuntimeError:
            theirs = None
        self.assertNotEqual(theirs, [[0, 15, 8, 15], [1, 2, 3, 4]])
        ours = shown(path)
        self.assertEqual(ours["driver"], "GeoSPOT")
        self.assertEqual(ours["pixels"], [[[0, 15, 8, 15], [1, 2, 3, 4]]])
        self.assertEqual([entry[:3] for entry in ours["tables"][0]], [(g, g, g) for g in range(0, 256, 17)])

    def test_with_geospot_alone_a_different_reading_is_shown_and_said(self):
        path = self.image("seven", layout_header(2, 2), [1, 2, 6, 7], {".clr": ESRI_SEVEN})
        said = []
        gdal.SetConfigOption("CPL_DEBUG", "ON")
        gdal.PushErrorHandler(lambda kind, number, message: said.append(message))
        try:
            band = self.first_band(path, OURS)
        finally:
            gdal.PopErrorHandler()
            gdal.SetConfigOption("CPL_DEBUG", None)
        # The module reads a table of 256 lines in line order, and lends the grey ramp for seven.
        self.assertEqual(table_entries(band), [(i, i, i, 255) for i in range(256)])
        self.assertTrue([m for m in said if "GDAL's own reader makes 8 entries" in m], said)


class ColoursThroughRasterio(TemporaryFolder):
    """rasterio shows a claimed image's colour map and colour interpretation as it shows them with EHdr alone."""

    @staticmethod
    def colours(path, driver=None):
        import rasterio

        with rasterio.open(path, **({"driver": driver} if driver else {})) as dataset:
            try:
                colormap = dataset.colormap(1)
            except ValueError:  # rasterio's answer for a band without one
                colormap = None
            return dataset.driver, colormap, dataset.colorinterp, dataset.read()

    def test_each_image_has_the_colours_it_has_with_gdal_alone(self):
        try:
            import rasterio  # noqa: F401
        except ImportError:
            self.skipTest("rasterio is not installed (Debian: python3-rasterio)")
        sixteen = numpy.array([[0, 1], [2, 3]], dtype="<u2").tobytes()
        for name, keys, data, side_files in (
                ("grey_scan", [], [40, 50, 60, 80], {}),
                ("full_table", [], [0, 1, 254, 255], {".clr": color_file(RAMP)}),
                ("clr_beside_16_bits", ["NBITS 16", "BYTEORDER I"], sixteen, {".clr": ESRI_SEVEN})):
            with self.subTest(name):
                path = self.image(name, layout_header(2, 2, *keys), data, side_files)
                (driver, *mine), (_, *alone) = self.colours(path), self.colours(path, "EHdr")
                self.assertEqual(driver, "GeoSPOT")
                self.assertEqual(mine[:2], alone[:2])
                numpy.testing.assert_array_equal(mine[2], alone[2])


class RenderedInQgis(TemporaryFolder):
    """QGIS draws each image as it draws it with GDAL alone."""

    def render(self, path, environment):
        png = path[:-4] + ("-alone.png" if environment else "-ours.png")
        run = subprocess.run([sys.executable, os.path.join(HERE, "render_layer.py"), path, png],
                             env=dict(os.environ, **environment), capture_output=True, text=True, timeout=120)
        if run.returncode != 0 and "No module named 'qgis'" in run.stderr:
            self.skipTest("python3-qgis cannot be imported: scripts/install-deps.sh gdal installs it")
        self.assertEqual(run.returncode, 0, run.stderr)
        return json.loads(run.stdout.splitlines()[-1])

    def test_grey_scan_and_seven_classes_draw_as_with_gdal_alone(self):
        scan = self.image("scan", layout_header(2, 2, "ULXMAP 0.5", "ULYMAP 1.5"), [40, 50, 60, 80])
        classes = self.image("classes", layout_header(2, 2, "ULXMAP 0.5", "ULYMAP 1.5"), [1, 2, 6, 7],
                             {".clr": ESRI_SEVEN})
        for path, driver in ((scan, "GeoSPOT"), (classes, "EHdr")):
            with self.subTest(os.path.basename(path)):
                ours, alone = self.render(path, {}), self.render(path, {"GDAL_SKIP": "GeoSPOT"})
                self.assertEqual((ours["driver"], alone["driver"]), (driver, "EHdr"))
                self.assertEqual(ours, dict(alone, driver=driver))
        colours = self.render(classes, {})["colours"]
        self.assertEqual(colours, [[list(SEVEN_CLASSES[0]), list(SEVEN_CLASSES[1])],
                                   [list(SEVEN_CLASSES[5]), list(SEVEN_CLASSES[6])]])


if __name__ == "__main__":
    unittest.main()
