"""The driver as one among GDAL's drivers: it never makes GDAL worse (what it declines GDAL's own reader shows as
without the plug-in), it keeps GDAL's dataset conventions (file list, overviews, values stored beside the image,
configuration options), reads its side files as the module finds them and only when they are regular files, and
describes a wide image without a row of memory.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so."""

import json
import os
import re
import subprocess
import sys
import unittest

import numpy
from osgeo import gdal

from geospot_files import OURS, UTM_33N_PRJ, TemporaryFolder, color_file, formats_entry, layout_header, write_image

gdal.UseExceptions()

HERE = os.path.dirname(os.path.abspath(__file__))
GEOREFERENCING = ["ULXMAP 500015", "ULYMAP 5200015", "XDIM 30", "YDIM 30"]


def without_plugin():
    environment = dict(os.environ)
    environment.pop("GDAL_DRIVER_PATH", None)
    return environment


def describe(paths, environment=None, only=None, timeout=60):
    """What describe_raster.py says of each path, in a process of its own."""
    command = [sys.executable, os.path.join(HERE, "describe_raster.py")] + (["--only", only] if only else [])
    run = subprocess.run(command + list(paths), env=environment or os.environ, capture_output=True, text=True,
                         timeout=timeout)
    if run.returncode != 0:
        raise AssertionError("describe_raster.py failed: " + run.stderr)
    return [json.loads(line) for line in run.stdout.splitlines()]


def values(count, dtype, byte_order):
    return (numpy.arange(count, dtype=numpy.int64) * 37 - 50).astype(numpy.dtype(dtype).newbyteorder(byte_order))


class NeverWorse(TemporaryFolder):
    """Every .bil of the table opens with the plug-in installed as GDAL opens it without: by GDAL's own reader
    where the driver declines, by the driver where it shows the file, with the same type, pixels,
    georeferencing and no-data either way."""

    def test_with_the_plugin_every_file_opens_as_without_it(self):
        cases = [
            # name, header keys after NCOLS 3 and NROWS 2, image bytes, the driver that must open it
            ("dem_float32", ["NBITS 32", "PIXELTYPE FLOAT", "BYTEORDER I", "NODATA -9999"],
             numpy.linspace(-3.5, 812.25, 6, dtype="<f4").tobytes(), "EHdr"),
            ("int32", ["NBITS 32", "PIXELTYPE SIGNEDINT", "BYTEORDER I"], values(6, "i4", "<").tobytes(), "EHdr"),
            ("four_bands", ["NBANDS 4"], bytes(range(24)), "EHdr"),
            ("rgb_16_bits", ["NBANDS 3", "NBITS 16", "BYTEORDER I"], values(18, "u2", "<").tobytes(), "EHdr"),
            ("band_sequential", ["NBANDS 3", "LAYOUT BSQ"], bytes(range(18)), "EHdr"),
            ("band_interleaved_by_pixel", ["NBANDS 3", "LAYOUT BIP"], bytes(range(18)), "EHdr"),
            ("srtm_like", ["BYTEORDER M", "LAYOUT BIL", "NBANDS 1", "NBITS 16", "BANDROWBYTES 6",
                           "TOTALROWBYTES 6", "BANDGAPBYTES 0", "NODATA -32768"],
             numpy.array([-32768, 0, 15, 2450, -12, 8848], dtype=">i2").tobytes(), "GeoSPOT"),
            ("bytes", [], bytes([0, 1, 127, 128, 254, 255]), "GeoSPOT"),
            ("uint16_no_data_value", ["NBITS 16", "BYTEORDER I", "NODATA_VALUE 65535"],
             values(6, "u2", "<").tobytes(), "GeoSPOT"),
            ("rgb_bytes", ["NBANDS 3"], bytes(range(100, 118)), "GeoSPOT"),
        ]
        paths = [self.image(name, layout_header(3, 2, *keys, *GEOREFERENCING), data, {".prj": UTM_33N_PRJ})
                 for name, keys, data, _ in cases]
        with_it = describe(paths)
        without_it = describe(paths, without_plugin())
        for (name, _, _, driver), ours, theirs in zip(cases, with_it, without_it):
            with self.subTest(name):
                self.assertNotIn("error", ours)
                self.assertEqual(theirs["driver"], "EHdr")
                self.assertEqual(ours["driver"], driver)
                for key in ("size", "types", "pixels", "geotransform", "srs", "nodata"):
                    self.assertEqual(ours[key], theirs[key], "%s with the plug-in, want it as without" % key)

    def test_the_headers_georeferencing_keys_give_the_geotransform_gdal_gives_without_the_plugin(self):
        world = {".blw": "30\n0\n0\n-30\n500015\n5200015\n"}
        filler = ["NOTE %d" % line for line in range(50)]
        cases = [
            # name, header keys after NCOLS 4, NROWS 3 and NBITS 8, side files, the driver that must open it, and
            # the geotransform GDAL's own reader gives (None: not pinned here, only the same with and without)
            ("ll_corners", ["XLLCORNER 100", "YLLCORNER 200", "CELLSIZE 10"], {}, "GeoSPOT",
             [100, 10, 0, 230, 0, -10]),
            ("ll_centres", ["XLLCENTER 100", "YLLCENTER 200", "CELLSIZE 10"], {}, "GeoSPOT",
             [95, 10, 0, 225, 0, -10]),
            ("ll_corners_dims", ["XLLCORNER 100", "YLLCORNER 200", "XDIM 10", "YDIM 5"], {}, "GeoSPOT",
             [100, 10, 0, 215, 0, -5]),
            ("x_corner_alone", ["XLLCORNER 100"], {}, "GeoSPOT", [100, 1, 0, 0.5, 0, -1]),
            ("ll_corners_no_size", ["XLLCORNER 100", "YLLCORNER 200"], {}, "GeoSPOT", [100, 1, 0, 203, 0, -1]),
            ("dims_after_cellsize", ["XLLCORNER 100", "YLLCORNER 200", "CELLSIZE 10", "XDIM 2", "YDIM 3"], {},
             "GeoSPOT", [100, 2, 0, 209, 0, -3]),
            ("ll_centres_dims", ["XLLCENTER 100", "YLLCENTER 200", "XDIM 2", "YDIM 3"], {}, "GeoSPOT",
             [99, 2, 0, 207.5, 0, -3]),
            ("corner_x_centre_y", ["XLLCORNER 100", "YLLCENTER 200", "CELLSIZE 10"], {}, "GeoSPOT",
             [100, 10, 0, 230, 0, -10]),
            ("ul_x_ll_y", ["ULXMAP 5", "YLLCORNER 200", "CELLSIZE 10"], {}, "GeoSPOT", [5, 10, 0, 230, 0, -10]),
            ("cellsize_alone", ["CELLSIZE 10"], {}, "GeoSPOT", [-4.5, 10, 0, 5.5, 0, -10]),
            ("ul_after_ll", ["XLLCORNER 100", "YLLCORNER 200", "CELLSIZE 10", "ULXMAP 5", "ULYMAP 6", "XDIM 2",
                             "YDIM 2"], {}, "GeoSPOT", [5, 2, 0, 206, 0, -2]),
            ("cellsize_after_dims", ["XDIM 2", "YDIM 3", "CELLSIZE 10"], {}, "GeoSPOT", None),
            ("centre_x_corner_y", ["XLLCENTER 100", "YLLCORNER 200", "CELLSIZE 10"], {}, "GeoSPOT", None),
            ("ll_y_before_ul_y", ["YLLCORNER 200", "ULYMAP 6", "CELLSIZE 10"], {}, "GeoSPOT", None),
            ("ll_after_ul", ["ULXMAP 5", "ULYMAP 6", "XLLCENTER 100", "YLLCENTER 200"], {}, "GeoSPOT", None),
            ("lower_case_and_tabs", ["xllcorner\t100", "yllcorner  200", "cellsize 10"], {}, "GeoSPOT",
             [100, 10, 0, 230, 0, -10]),
            ("carriage_returns", ["XLLCORNER 100\r", "YLLCORNER 200\r", "CELLSIZE 10\r"], {}, "GeoSPOT",
             [100, 10, 0, 230, 0, -10]),
            ("exponents_and_signs", ["XLLCORNER 1e2", "YLLCORNER -2.5E1", "CELLSIZE +10"], {}, "GeoSPOT",
             [100, 10, 0, 5, 0, -10]),
            ("keys_over_a_world_file", ["XLLCORNER 100", "YLLCORNER 200", "CELLSIZE 10"], world, "GeoSPOT",
             [100, 10, 0, 230, 0, -10]),
            # Keys that end at GDAL's defaults give no geotransform: a world file's, or none.
            ("corner_at_the_default", ["XLLCORNER 0.5"], {}, "GeoSPOT", []),
            ("corner_at_the_default_world", ["XLLCORNER 0.5"], world, "GeoSPOT", [500000, 30, 0, 5200030, 0, -30]),
            ("corners_at_the_default", ["XLLCORNER 0.5", "YLLCORNER -2.5"], world, "GeoSPOT",
             [500000, 30, 0, 5200030, 0, -30]),
            ("centres_at_the_default", ["XLLCENTER 0.5", "YLLCENTER -1.5", "CELLSIZE 1"], {}, "GeoSPOT", []),
            # Keys where GDAL's own reader takes them and as it takes them: the last line, any indentation, whole
            # words only, its first 50 lines before any longer than 1000 bytes.
            ("repeated", ["XLLCORNER 100", "YLLCORNER 200", "XLLCORNER 300"], {}, "GeoSPOT",
             [300, 1, 0, 203, 0, -1]),
            ("indented", ["  XLLCORNER 100", "YLLCORNER 200"], {}, "GeoSPOT", [100, 1, 0, 203, 0, -1]),
            ("no_blank", ["XLLCORNER=100", "YLLCORNER 200"], {}, "GeoSPOT", [0.5, 1, 0, 203, 0, -1]),
            ("longer_word", ["XLLCORNERS 100", "CELLSIZE 10"], {}, "GeoSPOT", None),
            ("past_line_fifty", filler + ["XLLCORNER 100", "YLLCORNER 200"], {}, "GeoSPOT", []),
            ("after_a_long_line", ["NOTE " + "x" * 1000, "XLLCORNER 100", "YLLCORNER 200"], {}, "GeoSPOT", []),
            ("within_another_line", ["NOTE XLLCORNER 100", "CELLSIZE 10"], {}, "GeoSPOT", None),
            # Numbers GDAL's own reader could read otherwise than the driver: left to it.
            ("decimal_comma", ["XLLCORNER 100,5", "YLLCORNER 200"], {}, "EHdr", None),
            ("hexadecimal", ["XLLCORNER 0x64", "YLLCORNER 200"], {}, "EHdr", None),
            ("not_a_number", ["XLLCORNER east", "YLLCORNER 200"], {}, "EHdr", None),
            ("a_word_in_quotes", ['XLLCORNER "100 5"', "YLLCORNER 200"], {}, "EHdr", None),
        ]
        paths = [self.image(name, layout_header(4, 3, "NBITS 8", *keys), bytes(range(12)), side)
                 for name, keys, side, _, _ in cases]
        with_it = describe(paths)
        without_it = describe(paths, without_plugin())
        for (name, _, _, driver, transform), ours, theirs in zip(cases, with_it, without_it):
            with self.subTest(name):
                self.assertNotIn("error", ours)
                self.assertEqual(theirs["driver"], "EHdr")
                self.assertEqual(ours["driver"], driver)
                self.assertEqual(ours["geotransform"], theirs["geotransform"])
                if transform is not None:
                    self.assertEqual(theirs["geotransform"], transform)

    def test_plain_gdalinfo_shows_a_float_elevation_model(self):
        path = self.image("dem", layout_header(2, 2, "NBITS 32", "PIXELTYPE FLOAT", "BYTEORDER I"),
                          numpy.array([1.5, 2, 3, 4], dtype="<f4").tobytes())
        info = subprocess.run(["gdalinfo", path], capture_output=True, text=True)
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn("Driver: EHdr/", info.stdout)
        self.assertIn("Type=Float32", info.stdout)
        self.assertEqual(info.stderr, "")


    def test_a_row_count_no_image_has_is_declined_without_reckoning_with_it(self):
        # NROWS -2147483648 with two-byte rows describes 0 bytes modulo 2^32, so the module recognises an empty
        # file; the lower-left corner must not be reckoned from such a row count (the sanitized leg would see
        # the overflow), and the driver, the one allowed, refuses the image and says why.
        path = self.image("negative", ["NCOLS 2", "NROWS -2147483648", "TOTALROWBYTES 2", "XLLCENTER 100",
                                       "YLLCENTER 200", "CELLSIZE 10"], b"")
        with self.assertRaisesRegex(RuntimeError, "NROWS -2147483648 is no image size"):
            gdal.OpenEx(path, gdal.OF_RASTER, allowed_drivers=["GeoSPOT"])


class SideFiles(TemporaryFolder):
    def test_names_in_capitals_and_long_paths_find_their_side_files(self):
        table = [(255 - i, i, 7) for i in range(256)]
        long_folder = os.path.join(self.folder, "a" * 120, "b" * 150)
        os.makedirs(long_folder)
        palette = write_image(long_folder, "relief", layout_header(2, 1), [3, 200], {".clr": color_file(table)})
        self.assertGreater(len(palette[:-4] + ".hdr"), 260)
        capitals = self.image("RELIEF", layout_header(2, 1, *GEOREFERENCING), [3, 200],
                              {".CLR": color_file(table), ".PRJ": UTM_33N_PRJ})
        os.rename(capitals, capitals[:-4] + ".BIL")
        # Two columns, one row, stored blue, green, red.
        scene = self.image("SCENE", layout_header(2, 1, "NBANDS 3", "BAND_RGB 321"), [30, 31, 20, 21, 10, 11])
        os.rename(scene, scene[:-4] + ".BIL")
        os.rename(scene[:-4] + ".hdr", scene[:-4] + ".HDR")
        capitals, scene = capitals[:-4] + ".BIL", scene[:-4] + ".BIL"
        for path in (palette, capitals):
            with self.subTest(os.path.basename(path)):
                dataset = gdal.OpenEx(path, allowed_drivers=OURS)  # kept while its band is read
                entries = dataset.GetRasterBand(1).GetColorTable()
                self.assertEqual([entries.GetColorEntry(i)[:3] for i in (3, 200)], [table[3], table[200]])
        self.assertEqual(gdal.OpenEx(capitals, allowed_drivers=OURS).GetSpatialRef().GetUTMZone(), 33)
        rgb = gdal.OpenEx(scene, allowed_drivers=OURS)
        numpy.testing.assert_array_equal(rgb.ReadAsArray(), [[[10, 11]], [[20, 21]], [[30, 31]]])

    def test_the_file_list_names_every_side_file_and_a_copy_opens(self):
        source = self.image("relief", layout_header(3, 2), list(range(6)),
                            {".clr": color_file([(i, i, 0) for i in range(256)]), ".prj": UTM_33N_PRJ,
                             ".blw": "30\n0\n0\n-30\n500015\n5200015\n"})
        files = [os.path.basename(name) for name in gdal.OpenEx(source, allowed_drivers=OURS).GetFileList()]
        self.assertEqual(sorted(files), ["relief.bil", "relief.blw", "relief.clr", "relief.hdr", "relief.prj"])
        copy = os.path.join(self.folder, "copied", "terrain.bil")
        os.makedirs(os.path.dirname(copy))
        subprocess.run(["gdalmanage", "copy", source, copy], check=True, capture_output=True)
        original, copied = describe([source, copy], only="GeoSPOT")
        self.assertEqual(copied.get("driver"), "GeoSPOT", copied)
        for key in ("pixels", "geotransform", "srs", "colours"):
            self.assertEqual(copied[key], original[key], key)

    def test_in_a_folder_gdal_does_not_list_side_files_are_found_by_name_as_gdal_finds_them(self):
        """GDAL lists no folder of more entries than GDAL_READDIR_LIMIT_ON_OPEN, so that one image among many
        thousands costs no listing; GDAL_DISABLE_READDIR_ON_OPEN stands for such a folder here. The driver then
        looks for the optional side files by the joined name and by the capital extension, and lists nothing."""
        world = "30\n0\n0\n-30\n500015\n5200015\n"
        cases = [
            # name, the .prj's and the world file's extensions, whether they are found, whether the SRS and the
            # geotransform are GDAL alone's (whose file list names no world file)
            ("joined", ".prj", ".blw", True, True),
            ("capitals", ".PRJ", ".BLW", True, False),  # GDAL alone misses the .PRJ
            ("mixed", ".Prj", ".Blw", False, True),
        ]
        paths = [self.image(name, layout_header(3, 2), list(range(6)), {prj: UTM_33N_PRJ, blw: world})
                 for name, prj, blw, _, _ in cases]
        unlisted = {"GDAL_DISABLE_READDIR_ON_OPEN": "YES"}
        with_it = describe(paths, dict(os.environ, **unlisted))
        without_it = describe(paths, dict(without_plugin(), **unlisted))
        for (name, prj, blw, found, as_gdal), ours, theirs in zip(cases, with_it, without_it):
            with self.subTest(name):
                self.assertEqual(ours.get("driver"), "GeoSPOT", ours)
                self.assertEqual(ours["srs"] is not None, found)
                self.assertEqual(ours["geotransform"] == [500000, 30, 0, 5200030, 0, -30], found)
                files = [os.path.basename(path) for path in ours["files"]]
                self.assertEqual(name + prj in files and name + blw in files, found, files)
                if as_gdal:
                    for key in ("srs", "geotransform"):
                        self.assertEqual(ours[key], theirs[key], key)

    def test_side_files_that_are_no_regular_files_are_absent_and_never_wait(self):
        """Each open in a process of its own with a timeout, so that a hang fails the case."""
        def fifo(path):
            os.mkfifo(path)

        kinds = {
            "fifo": fifo,
            "device": lambda path: os.symlink("/dev/zero", path),
            "directory": os.mkdir,
            "dangling_link": lambda path: os.symlink(path + ".gone", path),
        }
        table = color_file([(9, 9, 9)] * 256)
        for extension in (".prj", ".blw", ".clr", ".pal", ".hdr"):
            for kind, make in kinds.items():
                with self.subTest(side_file=extension, kind=kind):
                    name = "%s_%s" % (extension[1:], kind)
                    path = self.image(name, layout_header(2, 1), [0, 255])
                    side = path[:-4] + extension
                    if os.path.exists(side):
                        os.remove(side)
                    make(side)
                    try:
                        (result,) = describe([path], only="GeoSPOT", timeout=20)
                    except subprocess.TimeoutExpired:
                        self.fail("opening with %s as a %s hangs" % (extension, kind))
                    self.assertLess(result["seconds"], 1.0)
                    if extension == ".hdr":
                        self.assertRegex(result.get("error", ""), "not recognised as a GeoSPOT image")
                        continue
                    self.assertEqual(result.get("driver"), "GeoSPOT", result)
                    self.assertIsNone(result["srs"])
                    self.assertEqual(result["geotransform"], [])
                    self.assertIsNone(result["colours"])
                    self.assertNotIn(os.path.basename(side), [os.path.basename(f) for f in result["files"]])


class StoredBeside(TemporaryFolder):
    def test_values_stored_in_aux_xml_stand_before_the_headers(self):
        path = self.image("edited", layout_header(4, 2, *GEOREFERENCING, "NBITS 16", "NODATA -1"),
                          values(8, "i2", ">").tobytes(), {".prj": UTM_33N_PRJ})
        subprocess.run(["gdal_edit.py", "-ro", "-a_srs", "EPSG:4326", "-a_ullr", "10", "50", "14", "48",
                        "-a_nodata", "7", path], check=True, capture_output=True)
        self.assertTrue(os.path.exists(path + ".aux.xml"))
        dataset = gdal.OpenEx(path, allowed_drivers=OURS)
        self.assertEqual(dataset.GetGeoTransform(), (10.0, 1.0, 0.0, 50.0, 0.0, -1.0))
        self.assertEqual(dataset.GetSpatialRef().GetAuthorityCode(None), "4326")
        self.assertEqual(dataset.GetRasterBand(1).GetNoDataValue(), 7)
        self.assertIn(path + ".aux.xml", dataset.GetFileList())

    def test_overviews_built_read_only_are_written_beside_and_shown(self):
        path = self.image("pyramid", layout_header(8, 4), list(range(32)))
        run = subprocess.run(["gdaladdo", "-ro", "-r", "nearest", path, "2"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(os.path.exists(path + ".ovr"))
        dataset = gdal.OpenEx(path, allowed_drivers=OURS)
        band = dataset.GetRasterBand(1)
        self.assertEqual(band.GetOverviewCount(), 1)
        overview = band.GetOverview(0).ReadAsArray()
        numpy.testing.assert_array_equal(overview, band.ReadAsArray()[::2, ::2])
        self.assertIn(path + ".ovr", dataset.GetFileList())


class SubByteImages(TemporaryFolder):
    def test_without_a_colour_file_the_values_spread_from_black_to_white(self):
        cases = [(1, [0, 255]), (2, [0, 85, 170, 255]), (4, [17 * v for v in range(16)])]
        for bits, greys in cases:
            with self.subTest(NBITS=bits):
                columns = 8 // bits
                path = self.image("packed%d" % bits, layout_header(columns, 1, "NBITS %d" % bits), [0b11100100])
                dataset = gdal.OpenEx(path, allowed_drivers=OURS)
                table = dataset.GetRasterBand(1).GetColorTable()
                self.assertEqual([table.GetColorEntry(i)[:3] for i in range(table.GetCount())],
                                 [(g, g, g) for g in greys])
                png = os.path.join(self.folder, "packed%d.png" % bits)
                subprocess.run(["gdal_translate", "-q", path, png], check=True, capture_output=True)
                expanded = gdal.Translate("", png, format="MEM", rgbExpand="rgb").ReadAsArray()[0, 0]
                wanted = [greys[v] for v in dataset.GetRasterBand(1).ReadAsArray()[0]]
                self.assertEqual(list(expanded), wanted)

    def test_a_colour_file_is_kept(self):
        table = [(i, 0, 255 - i) for i in range(256)]
        path = self.image("packed_table", layout_header(8, 1, "NBITS 1"), [0b10000000], {".clr": color_file(table)})
        dataset = gdal.OpenEx(path, allowed_drivers=OURS)
        entries = dataset.GetRasterBand(1).GetColorTable()
        self.assertEqual([entries.GetColorEntry(i)[:3] for i in (0, 1, 255)], [table[0], table[1], table[255]])


class WideImage(TemporaryFolder):
    def test_describing_a_billion_columns_takes_no_row_of_memory(self):
        columns = 10 ** 9
        path = self.image("wide", layout_header(columns, 1, "BANDROWBYTES %d" % columns,
                                                "TOTALROWBYTES %d" % columns), b"")
        os.truncate(path, columns)
        run = subprocess.run(["/usr/bin/time", "-v", "gdalinfo", "-if", "GeoSPOT", path], capture_output=True,
                             text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("Size is 1000000000, 1", run.stdout)
        peak_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))
        self.assertLess(peak_kib, 64 * 1024, "peak memory %d KiB, want under 64 MiB" % peak_kib)


class Configuration(TemporaryFolder):
    def gdalinfo(self, *arguments, environment=None):
        return subprocess.run(["gdalinfo"] + list(arguments), env=environment or os.environ, capture_output=True,
                              text=True)

    def test_registered_without_the_module_which_a_configuration_option_can_name(self):
        driver = gdal.GetDriverByName("GeoSPOT")
        self.assertEqual(driver.GetMetadataItem(gdal.DMD_HELPTOPIC), "docs/gdal.md")
        self.assertEqual(driver.GetMetadataItem(gdal.DMD_EXTENSIONS), "bil")
        path = self.image("named", layout_header(2, 1), [1, 2])
        missing = os.path.join(self.folder, "no_module.so")
        for option in ("GEOSPOT_MODULE", "KASPOT_MODULE"):
            with self.subTest(option):
                from_config = self.gdalinfo("--config", option, missing, "-if", "GeoSPOT", path)
                self.assertIn("no_module.so", from_config.stderr)
                from_environment = self.gdalinfo("-if", "GeoSPOT", path,
                                                 environment=dict(os.environ, **{option: missing}))
                self.assertIn("no_module.so", from_environment.stderr)
                formats = self.gdalinfo("--config", option, missing, "--formats")
                self.assertEqual(formats_entry(formats.stdout), ("raster", "rov"))
                # Without the module the file is GDAL's own reader's, without a word from this driver.
                plain = self.gdalinfo("--config", option, missing, path)
                self.assertIn("Driver: EHdr/", plain.stdout)
                self.assertNotIn("GeoSPOT", plain.stderr)


if __name__ == "__main__":
    unittest.main()
