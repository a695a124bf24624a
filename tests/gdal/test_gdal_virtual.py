"""The GeoSPOT driver over GDAL's virtual paths: the same images on disk, in zip and tar archives, in /vsimem/,
on a web server (nginx, /vsicurl/) and in object storage (s3rver, /vsis3/) show the same pixels, colours,
georeferencing and refusals; a window of a large image over HTTP moves only its rows; servers that fail give a
GDAL error and leave nothing behind.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so; GEOSPOT_SAMPLES the samples folder; GEOSPOT_NPM_PREFIX the
folder s3rver is installed into with npm."""

import os
import shutil
import tempfile
import time
import unittest
import zipfile

import numpy
from osgeo import gdal

import servers
from geospot_files import is_ours
from servers import config_options
from virtual_fixtures import (copy_to_vsimem, describe, open_ours, outcome, pack_tar, pack_zip, write_fixtures)

gdal.UseExceptions()

SAMPLES = os.environ["GEOSPOT_SAMPLES"]
# GDAL asks a web server or object store for each side file by name instead of listing the folder first, so that
# the requests made are the same on every run (EMPTY_DIR would tell GDAL that the image has no side files).
HTTP_OPTIONS = {"GDAL_DISABLE_READDIR_ON_OPEN": "YES", "GDAL_HTTP_MAX_RETRY": "0", "GDAL_HTTP_TIMEOUT": "20",
                "GDAL_HTTP_CONNECTTIMEOUT": "5"}


class StagingChecks(unittest.TestCase):
    """Each test's images are opened with CPL_TMPDIR naming an empty folder, where the driver stages side
    files: it must be empty again after every open that failed and every dataset closed."""

    @classmethod
    def setUpClass(cls):
        cls.workspace = tempfile.mkdtemp(prefix="geospot-virtual-")
        cls.staging_parent = os.path.join(cls.workspace, "staging")
        os.mkdir(cls.staging_parent)
        cls.fixtures = os.path.join(cls.workspace, "tiles")
        cls.names, cls.listed_only = write_fixtures(cls.fixtures, SAMPLES)
        cls.earlier_tmpdir = gdal.GetConfigOption("CPL_TMPDIR")
        gdal.SetConfigOption("CPL_TMPDIR", cls.staging_parent)
        cls.on_disk = cls.outcomes_on_disk()
        # Without a listing of the folder GDAL does not know that a header is missing: the open looks for it.
        with config_options({"GDAL_DISABLE_READDIR_ON_OPEN": "YES"}):
            cls.on_disk_unlisted = cls.outcomes_on_disk()

    @classmethod
    def outcomes_on_disk(cls):
        return {name: outcome(os.path.join(cls.fixtures, name), cls.fixtures) for name in cls.names + cls.listed_only}

    @classmethod
    def tearDownClass(cls):
        gdal.SetConfigOption("CPL_TMPDIR", cls.earlier_tmpdir)
        shutil.rmtree(cls.workspace)

    def assertNothingStaged(self, after):
        self.assertEqual(os.listdir(self.staging_parent), [], "staging folder left after " + after)

    def assertSameAsOnDisk(self, folder, names):
        """Each image under FOLDER (a virtual folder) shows what its copy on disk shows, with or without a listing
        of the folder as GDAL has one for FOLDER."""
        listed = gdal.GetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "NO").upper() not in ("YES", "TRUE", "ON")
        for name in names:
            with self.subTest(name):
                got = outcome(folder + "/" + name, folder)
                self.assertNothingStaged(folder + "/" + name)
                self.assertEqual(got, (self.on_disk if listed else self.on_disk_unlisted)[name])


class Archives(StagingChecks):
    def test_the_images_on_disk_are_what_the_driver_should_show(self):
        # What every container is compared with: opened, refused and declined as the driver's own tests expect.
        verdicts = {name: result[0] for name, result in self.on_disk.items()}
        self.assertEqual(verdicts, {
            "relief.bil": "opened", "scene.bil": "opened", "padded.bil": "opened", "world.bil": "opened",
            "signed.bil": "opened", "nibbles.bil": "opened", "capitals.bil": "opened", "oversized.bil": "opened",
            "Mixed.bil": "opened", "twobands.bil": "refused", "short.bil": "refused", "headerless.bil": "declined"})
        # With the driver named alone, what it cannot show is an error that says why; a file without a header
        # in the folder's listing is not even looked at.
        self.assertIn("band", self.on_disk["twobands.bil"][1])
        self.assertIn("does not describe a file of 10 bytes", self.on_disk["short.bil"][1])
        self.assertIsNotNone(self.on_disk["relief.bil"][1]["srs"])
        self.assertEqual(self.on_disk["world.bil"][1]["geotransform"], (1000.0 - 1, 2, 0, 2000.0 + 1, 0, -2))
        self.assertEqual(self.on_disk["relief.bil"][1]["files"], ["relief.bil", "relief.hdr", "relief.clr", "relief.prj"])
        self.assertEqual(self.on_disk["world.bil"][1]["files"], ["world.bil", "world.hdr", "world.blw"])
        self.assertEqual(self.on_disk["capitals.bil"][1]["colours"][0][1][:3],
                         ((10, 20, 30, 255), (40, 50, 60, 255), (70, 80, 90, 255)))
        # The module refuses the colour table that is too long and does not go on to the .pal: the grey ramp.
        self.assertEqual(self.on_disk["oversized.bil"][1]["colours"][0][1][:2], ((0, 0, 0, 255), (1, 1, 1, 255)))

    def test_zip_tar_and_memory_files_show_what_the_disk_shows(self):
        containers = [
            ("zip stored", "/vsizip/" + pack_zip(self.fixtures, self.workspace + "/stored.zip", zipfile.ZIP_STORED)),
            ("zip deflated",
             "/vsizip/" + pack_zip(self.fixtures, self.workspace + "/deflated.zip", zipfile.ZIP_DEFLATED)),
            ("tar", "/vsitar/" + pack_tar(self.fixtures, self.workspace + "/tiles.tar", "w")),
            ("tar gzip", "/vsitar/" + pack_tar(self.fixtures, self.workspace + "/tiles.tar.gz", "w:gz")),
        ]
        for kind, archive in containers:
            with self.subTest(kind):
                self.assertSameAsOnDisk(archive + "/tiles", self.names + self.listed_only)
        copy_to_vsimem(self.fixtures, "/vsimem/geospot-tiles")
        self.addCleanup(lambda: [gdal.Unlink("/vsimem/geospot-tiles/" + n) for n in os.listdir(self.fixtures)])
        with self.subTest("vsimem"):
            self.assertSameAsOnDisk("/vsimem/geospot-tiles", self.names + self.listed_only)

    def test_a_member_the_archive_cannot_give_leaves_the_image_to_gdals_own_reader(self):
        # The colour table's compressed bytes damaged: GDAL's file layer fails reading it while the driver stages
        # it, and the image still opens with GDAL's own reader, as without the plug-in, with nothing said.
        archive = self.workspace + "/damaged.zip"
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as packed:
            packed.write(os.path.join(self.fixtures, "relief.bil"), "relief.bil")
            packed.write(os.path.join(self.fixtures, "relief.hdr"), "relief.hdr")
            packed.writestr("relief.clr", "".join("%d %d %d %d\n" % (i, i, 255 - i, i * 7 % 256) for i in range(256)))
            member = packed.getinfo("relief.clr")
        with open(archive, "r+b") as raw:
            raw.seek(member.header_offset + 26)
            name_length, extra_length = int.from_bytes(raw.read(2), "little"), int.from_bytes(raw.read(2), "little")
            raw.seek(member.header_offset + 30 + name_length + extra_length + 8)
            raw.write(b"\xff" * 16)
        path = "/vsizip/" + archive + "/relief.bil"
        gdal.ErrorReset()
        dataset = gdal.OpenEx(path, gdal.OF_RASTER)
        self.assertEqual(dataset.GetDriver().ShortName, "EHdr")
        self.assertEqual(gdal.GetLastErrorMsg(), "")
        with self.assertRaises(RuntimeError):
            open_ours(path)

    def test_the_side_files_are_staged_only_while_the_open_runs(self):
        # Which copies are staged, where and how far is StagedSideFiles' own test (virtual_io_test.cpp); here the
        # open dataset shows the colours the module read from them, and its rows, with the copies already gone.
        archive = "/vsizip/" + pack_zip(self.fixtures, self.workspace + "/staged.zip", zipfile.ZIP_DEFLATED)
        for name in ("relief.bil", "scene.bil", "capitals.bil", "oversized.bil"):
            with self.subTest(name):
                dataset = open_ours(archive + "/tiles/" + name)
                self.assertNothingStaged("opening " + name)
                self.assertEqual(describe(dataset), self.on_disk[name][1])
                # The staged names are for the module alone: the file list names the archive's members.
                self.assertTrue(all(path.startswith(archive + "/tiles/") for path in dataset.GetFileList()))
                dataset = None

    def test_an_image_replaced_in_memory_is_read_anew(self):
        # Each open stages its own copies: a header changed between two opens is the one the second sees.
        copy_to_vsimem(self.fixtures, "/vsimem/geospot-again")
        self.addCleanup(lambda: [gdal.Unlink("/vsimem/geospot-again/" + n) for n in os.listdir(self.fixtures)])
        first = open_ours("/vsimem/geospot-again/nibbles.bil")
        self.assertEqual((first.RasterXSize, first.RasterYSize), (4, 2))
        gdal.FileFromMemBuffer("/vsimem/geospot-again/nibbles.hdr", "NCOLS 8\nNROWS 1\nNBITS 4\n")
        second = open_ours("/vsimem/geospot-again/nibbles.bil")
        self.assertEqual((second.RasterXSize, second.RasterYSize), (8, 1))
        numpy.testing.assert_array_equal(second.ReadAsArray(), [[1, 2, 3, 4, 10, 11, 12, 13]])
        first = second = None
        self.assertNothingStaged("two opens")


class OverHttp(StagingChecks):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.nginx = servers.Nginx(cls.workspace).start()
        except servers.ServerUnavailable as missing:
            super().tearDownClass()
            raise unittest.SkipTest(str(missing))
        cls.options = config_options(HTTP_OPTIONS)
        cls.options.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.options.__exit__(None, None, None)
        cls.nginx.stop()
        super().tearDownClass()

    def setUp(self):
        gdal.VSICurlClearCache()

    def test_vsicurl_shows_what_the_disk_shows(self):
        # Without a listing the side files are asked for by name: a header named in capitals whole is not found.
        folder = "/vsicurl/" + self.nginx.url("tiles")
        self.assertSameAsOnDisk(folder, self.names)
        for name in self.listed_only:
            with self.subTest(name):
                self.assertEqual(outcome(folder + "/" + name, folder),
                                 ("refused", "GeoSPOT: cannot show <folder>/Mixed.bil: <folder>/Mixed.bil is not "
                                             "recognised as a GeoSPOT image: its header <folder>/Mixed.hdr does not "
                                             "exist"))
                self.assertNothingStaged(name)

    def test_an_archive_on_the_server_opens_as_on_disk(self):
        # Listing a folder of the archive reads the archive's own directory, which GDAL has already fetched.
        pack_zip(self.fixtures, self.workspace + "/served.zip", zipfile.ZIP_DEFLATED)
        with config_options({"GDAL_DISABLE_READDIR_ON_OPEN": "NO"}):
            self.assertSameAsOnDisk("/vsizip/vsicurl/" + self.nginx.url("served.zip") + "/tiles",
                                    ["relief.bil", "scene.bil", "twobands.bil", "Mixed.bil"])

    def test_one_window_of_a_gigabyte_image_moves_about_its_rows(self):
        columns = rows = 1 << 15
        big = os.path.join(self.workspace, "big")
        os.mkdir(big)
        with open(os.path.join(big, "large.hdr"), "w", encoding="ascii") as text:
            text.write("NCOLS %d\nNROWS %d\nNBITS 8\n" % (columns, rows))
        top, left, height, width = 20000, 30000, 96, 512
        pattern = (numpy.arange(height * columns, dtype=numpy.uint32) % 251).astype(numpy.uint8)
        with open(os.path.join(big, "large.bil"), "wb") as image:
            # A sparse file of 1 GiB: only the window's rows hold data.
            image.truncate(columns * rows)
            image.seek(top * columns)
            image.write(pattern.tobytes())
        url = "/vsicurl/" + self.nginx.url("big/large.bil")
        before = self.nginx.bytes_served("big/large.bil")
        dataset = open_ours(url)
        self.assertEqual((dataset.RasterXSize, dataset.RasterYSize), (columns, rows))
        window = dataset.GetRasterBand(1).ReadAsArray(left, top, width, height)
        dataset = None
        numpy.testing.assert_array_equal(window, pattern.reshape(height, columns)[:, left:left + width])
        served = self.nginx.bytes_served("big/large.bil") - before
        rows_bytes = height * columns
        # GDAL reads ahead as the rows come one after another, doubling its requests up to 2 MiB.
        self.assertGreaterEqual(served, rows_bytes)
        self.assertLess(served, 2 * rows_bytes + (2 << 20), "served %d bytes for %d bytes of rows" %
                        (served, rows_bytes))
        self.assertTrue(all(entry[4] != "" for entry in self.nginx.requests()
                            if entry[1] == "/big/large.bil" and entry[0] == "GET"),
                        "a GET of the image without a range")
        self.assertNothingStaged("the large image")

    def test_rows_past_four_gibibytes_are_read_at_their_64_bit_offsets(self):
        # 5 GiB: the module's 32-bit length is the low bits; the driver places the stream at 64-bit offsets.
        columns, rows = 1 << 16, 5 << 14
        big = os.path.join(self.workspace, "huge")
        os.mkdir(big)
        with open(os.path.join(big, "huge.hdr"), "w", encoding="ascii") as text:
            text.write("NCOLS %d\nNROWS %d\n" % (columns, rows))
        top = 70000
        pattern = (numpy.arange(2 * columns, dtype=numpy.uint32) % 241).astype(numpy.uint8)
        with open(os.path.join(big, "huge.bil"), "wb") as image:
            image.truncate(columns * rows)
            image.seek(top * columns)
            image.write(pattern.tobytes())
        self.assertGreater(top * columns, 1 << 32)
        dataset = open_ours("/vsicurl/" + self.nginx.url("huge/huge.bil"))
        self.assertEqual((dataset.RasterXSize, dataset.RasterYSize), (columns, rows))
        window = dataset.GetRasterBand(1).ReadAsArray(100, top, 300, 2)
        dataset = None
        numpy.testing.assert_array_equal(window, pattern.reshape(2, columns)[:, 100:400])
        self.assertLess(self.nginx.bytes_served("huge/huge.bil"), 8 << 20)
        self.assertNothingStaged("the huge image")


class OverObjectStorage(StagingChecks):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.store = servers.ObjectStore(os.environ["GEOSPOT_NPM_PREFIX"]).start()
        except servers.ServerUnavailable as missing:
            super().tearDownClass()
            raise unittest.SkipTest(str(missing))
        for name in os.listdir(cls.fixtures):
            cls.store.upload(os.path.join(cls.fixtures, name), "archive/tiles/" + name)
        cls.options = config_options(dict(cls.store.gdal_options()))
        cls.options.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.options.__exit__(None, None, None)
        cls.store.stop()
        super().tearDownClass()

    def setUp(self):
        gdal.VSICurlClearCache()

    def test_vsis3_with_its_listing_shows_what_the_disk_shows(self):
        self.assertSameAsOnDisk(self.store.path("archive/tiles"), self.names + self.listed_only)

    def test_vsis3_without_a_listing_asks_for_each_side_file(self):
        with config_options({"GDAL_DISABLE_READDIR_ON_OPEN": "YES"}):
            self.assertSameAsOnDisk(self.store.path("archive/tiles"), self.names)

    def test_an_unknown_access_key_is_refused_by_the_server_and_nothing_is_made(self):
        # s3rver checks the key of every request (not the version 4 signature GDAL makes with the secret).
        with config_options({"AWS_ACCESS_KEY_ID": "not-" + self.store.access_key}):
            with self.assertRaises(RuntimeError):
                open_ours(self.store.path("archive/tiles/relief.bil"))
        self.assertNothingStaged("a refused request")


class NetworkFaults(StagingChecks):
    """A server that breaks off, hangs, lacks the header or serves a short file: a GDAL error that says why (the
    driver is named alone; among others it would decline silently), no dataset, no hang past GDAL's time-out,
    nothing staged."""

    TIMEOUT = 2

    def test_each_fault_gives_an_error_or_a_decline_in_time(self):
        header = b"NCOLS 1024\nNROWS 64\n"
        image = (numpy.arange(1024 * 64) % 253).astype(numpy.uint8).tobytes()
        half = len(image) // 2
        files = {
            "cut/a.hdr": (header, ("ok", None)), "cut/a.bil": (image, ("cut", half)),
            "stall/a.hdr": (header, ("ok", None)), "stall/a.bil": (image, ("stall", half)),
            "cutheader/a.hdr": (header, ("cut", 8)), "cutheader/a.bil": (image, ("ok", None)),
            "stallheader/a.hdr": (header, ("stall", 8)), "stallheader/a.bil": (image, ("ok", None)),
            "noheader/a.bil": (image, ("ok", None)),
            "short/a.hdr": (header, ("ok", None)), "short/a.bil": (image[:half], ("ok", None)),
        }
        # name, what the open gives ("opened" when the rows then fail), words of GDAL's message
        cases = [
            ("cut", "opened", "row 32 of"), ("stall", "opened", "row 32 of"),
            ("cutheader", "error", "a.hdr whole"), ("stallheader", "error", "a.hdr whole"),
            ("noheader", "error", "a.hdr does not exist"), ("short", "error", "does not describe a file of 32768"),
        ]
        options = dict(HTTP_OPTIONS, GDAL_HTTP_TIMEOUT=str(self.TIMEOUT), GDAL_HTTP_CONNECTTIMEOUT=str(self.TIMEOUT))
        with servers.FaultyHttpServer(files) as server, config_options(options):
            for name, expected, words in cases:
                with self.subTest(name):
                    gdal.VSICurlClearCache()
                    started = time.monotonic()
                    got = self.open_and_read(server.url(name + "/a.bil"))
                    self.assertLess(time.monotonic() - started, 6 * self.TIMEOUT + 10)
                    self.assertNothingStaged(name)
                    self.assertEqual(got[0], expected, got)
                    self.assertIn(words, got[1])

    def test_among_all_drivers_a_missing_header_is_declined_without_a_word(self):
        image = bytes(64)
        with servers.FaultyHttpServer({"a.bil": (image, ("ok", None))}) as server, config_options(HTTP_OPTIONS):
            gdal.VSICurlClearCache()
            with self.assertRaises(RuntimeError) as raised:
                gdal.OpenEx("/vsicurl/" + server.url("a.bil"), gdal.OF_RASTER)
        self.assertFalse(is_ours(str(raised.exception)), raised.exception)
        self.assertNotIn("GeoSPOT", str(raised.exception))
        self.assertNothingStaged("a declined image")

    def open_and_read(self, url):
        """("error", message) when the open fails, ("opened", message of the read error) when the rows fail."""
        try:
            dataset = open_ours("/vsicurl/" + url)
        except RuntimeError as error:
            return ("error", str(error))
        try:
            dataset.GetRasterBand(1).ReadAsArray()
        except RuntimeError as error:
            return ("opened", str(error))
        finally:
            dataset = None
        return ("read", "all rows came")


if __name__ == "__main__":
    unittest.main()
