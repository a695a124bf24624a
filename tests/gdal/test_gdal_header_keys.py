"""The header's keys as GDAL's own reader (EHdr) reads them: a header spelled in any of the ways users meet opens
with the plug-in as without it, property by property, by the driver where it shows the file and by EHdr where
it declines; the resolution metadata the driver adds is never negative.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so."""

import os
import subprocess
import unittest

import numpy
from osgeo import gdal, osr

from geospot_files import OURS, UTM_33N_PRJ, TemporaryFolder

gdal.UseExceptions()

GEOGRAPHIC_BLOCK = ["Projection GEOGRAPHIC", "Datum WGS84", "Zunits NO", "Units DD", "Spheroid WGS84",
                    "Xshift 0.0", "Yshift 0.0", "Parameters"]
SECONDS_OF_ARC_PRJ = "\n".join(block.replace("Units DD", "Units DS") for block in GEOGRAPHIC_BLOCK) + "\n"
CORNERS = ["XLLCORNER 3600", "YLLCORNER 7200", "CELLSIZE 30"]


def header_bytes(lines):
    """The header's bytes: each line (str or bytes, a zero byte allowed) ended by a line feed."""
    return b"".join((line if isinstance(line, bytes) else line.encode("ascii")) + b"\n" for line in lines)


def signed_bytes(count):
    return (numpy.arange(count, dtype=numpy.int64) * 53 - 128).astype(numpy.int8).tobytes()


def words(count, byte_order):
    return (numpy.arange(count, dtype=numpy.int64) * 4099 + 1).astype(numpy.dtype("u2").newbyteorder(byte_order))


def open_with(path, drivers=None):
    return gdal.OpenEx(path, gdal.OF_RASTER, **({"allowed_drivers": drivers} if drivers else {}))


def properties(dataset):
    """What the comparison looks at, band by band where bands differ."""
    bands = [dataset.GetRasterBand(b) for b in range(1, dataset.RasterCount + 1)]
    return {
        "types": [gdal.GetDataTypeName(band.DataType) for band in bands],
        "pixel types": [band.GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE") for band in bands],
        "pixels": [band.ReadAsArray() for band in bands],
        "geotransform": dataset.GetGeoTransform(can_return_null=True),
        "no-data": [band.GetNoDataValue() for band in bands],
    }


def resolutions(dataset):
    return [float(dataset.GetMetadataItem(name)) for name in ("TIFFTAG_XRESOLUTION", "TIFFTAG_YRESOLUTION")
            if dataset.GetMetadataItem(name) is not None]


class HeaderSpellings(TemporaryFolder):
    """Each header of the table opens by default (the driver asked first) as EHdr alone opens it."""

    cases = [
        # name, header lines after NCOLS 3 and NROWS 2, image bytes, side files, the driver that must open it
        ("clean", ["NBITS 16", "BYTEORDER I", "NODATA 1", "ULXMAP 500015", "ULYMAP 5200015", "XDIM 30", "YDIM 30"],
         words(6, "<").tobytes(), {".prj": UTM_33N_PRJ}, "GeoSPOT"),
        ("signed_bytes", ["NBITS 8", "PIXELTYPE SIGNEDINT", "NODATA -128"], signed_bytes(6), {}, "GeoSPOT"),
        ("signed_bytes_three_bands", ["NBANDS 3", "PIXELTYPE signedint"], signed_bytes(18), {}, "GeoSPOT"),
        # EHdr marks SIGNEDBYTE only for the whole word SIGNEDINT: these are unsigned bytes there.
        ("signed_by_its_initial", ["PIXELTYPE SIGNED"], signed_bytes(6), {}, "GeoSPOT"),
        # Signed by a negative no-data value without PIXELTYPE, as 16-bit samples are: Int8 from GDAL 3.7 on.
        ("signed_by_no_data", ["NBITS 8", "NODATA -1"], signed_bytes(6), {}, "GeoSPOT"),
        ("signed_by_no_data_alone", ["NODATA -1"], signed_bytes(6), {}, "GeoSPOT"),
        ("signed_sixteen_bits", ["NBITS 16", "PIXELTYPE SIGNEDINT"], words(6, ">").tobytes(), {}, "GeoSPOT"),
        ("signed_nibbles", ["NBITS 4", "PIXELTYPE SIGNEDINT", "TOTALROWBYTES 3"], bytes(range(0x12, 0xFF, 0x22))[:6],
         {}, "EHdr"),
        ("byte_order_twice", ["NBITS 16", "BYTEORDER M", "BYTEORDER I"], words(6, "<").tobytes(), {}, "GeoSPOT"),
        ("no_data_twice", ["NODATA 7", "NODATA_VALUE 9", "nodata 11"], bytes(range(6)), {}, "GeoSPOT"),
        ("pixel_type_twice", ["NBITS 16", "PIXELTYPE SIGNEDINT", "PIXELTYPE UNSIGNEDINT"],
         words(6, ">").tobytes(), {}, "GeoSPOT"),
        ("georeferencing_twice", ["XLLCORNER 100", "YLLCORNER 200", "CELLSIZE 10", "XLLCORNER 300"],
         bytes(range(6)), {}, "GeoSPOT"),
        # The module takes a layout key's first line, EHdr its last: left to EHdr.
        ("columns_twice", ["NCOLS 2"], bytes(range(6)), {}, "EHdr"),
        ("row_size_twice", ["TOTALROWBYTES 3", "TOTALROWBYTES 4"], bytes(range(6)), {}, "EHdr"),
        ("layout_twice", ["NBANDS 3", "LAYOUT BIL", "LAYOUT BSQ"], bytes(range(18)), {}, "EHdr"),
        # A zero byte ends its line for EHdr, which reads on; the module's scanner stops there.
        ("zero_byte", [b"NOTE written\x00 by hand"] + CORNERS, bytes(range(6)), {}, "GeoSPOT"),
        ("zero_byte_line_start", [b"\x00XLLCORNER 100", "YLLCORNER 200 \x00 20", "CELLSIZE 10"], bytes(range(6)),
         {}, "GeoSPOT"),
        ("zero_byte_before_a_layout_key", [b"NOTE \x00", "TOTALROWBYTES 4"], bytes(range(6)), {}, "EHdr"),
        ("projection_block", CORNERS + GEOGRAPHIC_BLOCK, bytes(range(6)), {}, "GeoSPOT"),
        ("projection_block_and_prj", CORNERS + GEOGRAPHIC_BLOCK, bytes(range(6)), {".prj": UTM_33N_PRJ},
         "GeoSPOT"),
        ("seconds_of_arc_prj", CORNERS, bytes(range(6)), {".prj": SECONDS_OF_ARC_PRJ}, "GeoSPOT"),
        ("seconds_of_arc_block", CORNERS + [line.replace("Units DD", "Units DS") for line in GEOGRAPHIC_BLOCK],
         bytes(range(6)), {}, "GeoSPOT"),
        ("south_up", ["ULXMAP 100", "ULYMAP 200", "XDIM 1", "YDIM -1"], bytes(range(6)), {}, "GeoSPOT"),
        ("negative_cell_size", ["XLLCORNER 100", "YLLCORNER 200", "CELLSIZE -2"], bytes(range(6)), {}, "GeoSPOT"),
    ]

    def write(self, name, lines, data, side_files):
        base = os.path.join(self.folder, name)
        with open(base + ".hdr", "wb") as header:
            header.write(header_bytes(["NCOLS 3", "NROWS 2"] + lines))
        with open(base + ".bil", "wb") as image:
            image.write(data)
        for extension, text in side_files.items():
            with open(base + extension, "w", encoding="ascii") as side:
                side.write(text)
        return base + ".bil"

    def test_each_spelling_opens_as_gdals_own_reader_opens_it(self):
        for name, lines, data, side_files, driver in self.cases:
            with self.subTest(name):
                path = self.write(name, lines, data, side_files)
                ours, theirs = open_with(path), open_with(path, ["EHdr"])
                self.assertEqual(ours.GetDriver().ShortName, driver)
                mine, gdals = properties(ours), properties(theirs)
                for key in ("types", "pixel types", "geotransform", "no-data"):
                    self.assertEqual(mine[key], gdals[key], key)
                for band, (got, want) in enumerate(zip(mine["pixels"], gdals["pixels"]), 1):
                    self.assertEqual(got.dtype, want.dtype, "band %d" % band)
                    numpy.testing.assert_array_equal(got, want, "band %d" % band)
                srs, their_srs = ours.GetSpatialRef(), theirs.GetSpatialRef()
                self.assertEqual(srs is None, their_srs is None)
                if srs is not None:
                    self.assertTrue(srs.IsSame(their_srs), srs.ExportToWkt())
                self.assertTrue(all(value >= 0 for value in resolutions(ours)), resolutions(ours))

    def test_the_spellings_mean_what_gdals_own_reader_makes_of_them(self):
        # Pinned, so that the comparison above cannot pass with both readers wrong alike.
        expected = {
            # GDAL 3.7 gave signed bytes a type of their own; before, bytes were marked SIGNEDBYTE.
            "signed_bytes": ("types", ["Int8"]) if hasattr(gdal, "GDT_Int8") else ("pixel types", ["SIGNEDBYTE"]),
            "signed_by_its_initial": ("pixel types", [None]),
            "signed_by_no_data": ("types", ["Int8"]) if hasattr(gdal, "GDT_Int8") else ("pixel types", [None]),
            "signed_by_no_data_alone": ("types", ["Int8"]) if hasattr(gdal, "GDT_Int8") else ("types", ["Byte"]),
            "signed_sixteen_bits": ("types", ["Int16"]),
            "pixel_type_twice": ("types", ["UInt16"]),
            "no_data_twice": ("no-data", [11.0]),
            "georeferencing_twice": ("geotransform", (300, 10, 0, 220, 0, -10)),
            "zero_byte": ("geotransform", (3600, 30, 0, 7260, 0, -30)),
            "zero_byte_line_start": ("geotransform", (0.5, 10, 0, 220, 0, -10)),
            "seconds_of_arc_prj": ("geotransform", (1, 30 / 3600, 0, 7260 / 3600, 0, -30 / 3600)),
            "south_up": ("geotransform", (99.5, 1, 0, 199.5, 0, 1)),
        }
        for name, lines, data, side_files, _ in self.cases:
            if name in expected:
                with self.subTest(name):
                    key, want = expected[name]
                    got = properties(open_with(self.write(name, lines, data, side_files)))[key]
                    if key == "geotransform":
                        numpy.testing.assert_allclose(got, want, rtol=1e-12)
                    else:
                        self.assertEqual(got, want)
        byte_order = self.cases[[case[0] for case in self.cases].index("byte_order_twice")]
        pixels = properties(open_with(self.write(*byte_order[:4])))["pixels"][0]
        numpy.testing.assert_array_equal(pixels.ravel(), words(6, "<").astype("u2"))

    def test_a_projection_block_without_a_prj_gives_wgs_84(self):
        name, lines, data, side_files, _ = next(case for case in self.cases if case[0] == "projection_block")
        srs = open_with(self.write(name, lines, data, side_files)).GetSpatialRef()
        wgs84 = osr.SpatialReference()
        wgs84.ImportFromEPSG(4326)
        self.assertIsNotNone(srs)
        self.assertTrue(srs.IsSame(wgs84, ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES"]))

    def test_a_layout_key_read_otherwise_shows_the_modules_reading_when_the_driver_is_the_one_allowed(self):
        path = self.write("row_size_twice", ["TOTALROWBYTES 3", "TOTALROWBYTES 4"], bytes(range(6)), {})
        dataset = open_with(path, OURS)
        self.assertEqual(dataset.GetDriver().ShortName, "GeoSPOT")
        numpy.testing.assert_array_equal(dataset.ReadAsArray(), numpy.arange(6, dtype=numpy.uint8).reshape(2, 3))

    def test_a_south_up_image_converts_and_warps_without_a_libtiff_error(self):
        name, lines, data, side_files, _ = next(case for case in self.cases if case[0] == "south_up")
        path = self.write(name, lines, data, {".prj": UTM_33N_PRJ})
        for command in (["gdal_translate", "-of", "GTiff", path, os.path.join(self.folder, "copy.tif")],
                        ["gdalwarp", "-of", "GTiff", path, os.path.join(self.folder, "warped.tif")]):
            with self.subTest(command[0]):
                run = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertNotIn("ERROR", run.stderr)
        copy = gdal.Open(os.path.join(self.folder, "copy.tif"))
        self.assertEqual(resolutions(copy), [1.0, 1.0])


def rasterio_view(path, driver=None):
    """What a rasterio user sees of the image: the default drivers (the plug-in asked first) or the one named."""
    import rasterio

    with rasterio.open(path, **({"driver": driver} if driver else {})) as dataset:
        return dataset.driver, {
            "dtypes": dataset.dtypes,
            "nodata": dataset.nodatavals,
            "transform": tuple(dataset.transform) if dataset.transform != rasterio.Affine.identity() else None,
            "crs": dataset.crs.to_wkt() if dataset.crs else None,
            "pixels": dataset.read(),
        }


class ThroughRasterio(TemporaryFolder):
    """The same spellings through rasterio: what the plug-in claims reads there as EHdr alone reads it."""

    def test_each_spelling_reads_in_rasterio_as_with_gdals_own_reader(self):
        try:
            import rasterio  # noqa: F401
        except ImportError:
            self.skipTest("rasterio is not installed (Debian: python3-rasterio)")
        for name, lines, data, side_files, driver in HeaderSpellings.cases:
            with self.subTest(name):
                path = HeaderSpellings.write(self, name, lines, data, side_files)
                (shown_by, mine), (_, gdals) = rasterio_view(path), rasterio_view(path, "EHdr")
                self.assertEqual(shown_by, driver)
                for key in ("dtypes", "nodata", "crs"):
                    self.assertEqual(mine[key], gdals[key], key)
                if gdals["transform"] is None:
                    self.assertIsNone(mine["transform"])
                else:
                    numpy.testing.assert_allclose(mine["transform"], gdals["transform"], rtol=1e-12)
                self.assertEqual(mine["pixels"].dtype, gdals["pixels"].dtype)
                numpy.testing.assert_array_equal(mine["pixels"], gdals["pixels"])


class SignedBytesInRasterio(TemporaryFolder):
    def test_rasterio_reads_signed_bytes_as_int8_with_the_driver_as_without(self):
        try:
            import rasterio
        except ImportError:
            self.skipTest("rasterio is not installed (Debian: python3-rasterio)")
        path = os.path.join(self.folder, "signed.bil")
        with open(path[:-4] + ".hdr", "wb") as header:
            header.write(header_bytes(["NCOLS 3", "NROWS 2", "NBITS 8", "PIXELTYPE SIGNEDINT"]))
        with open(path, "wb") as image:
            image.write(signed_bytes(6))
        want = numpy.frombuffer(signed_bytes(6), dtype=numpy.int8).reshape(2, 3)
        for driver in ("GeoSPOT", "EHdr"):
            with self.subTest(driver), rasterio.open(path, driver=driver) as dataset:
                self.assertEqual(dataset.dtypes, ("int8",))
                numpy.testing.assert_array_equal(dataset.read(1), want)


if __name__ == "__main__":
    unittest.main()
