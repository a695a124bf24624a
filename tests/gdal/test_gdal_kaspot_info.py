"""kaspot info describes an image as GDAL shows it through the GeoSPOT driver: `kaspot info --json` and `gdalinfo
-json` agree on its size, bands, data type, origin and pixel size, EPSG code, no-data value and the files beside
it. Run with KASPOT_EXECUTABLE naming kaspot and GDAL_DRIVER_PATH the driver's folder."""

import json
import math
import os
import subprocess
import unittest

from osgeo import osr

from geospot_files import UTM_33N_PRJ, TemporaryFolder, color_file, layout_header

KASPOT = os.environ["KASPOT_EXECUTABLE"]
GEOGRAPHIC_PRJ = (
    'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]\n'
)
TINTS = color_file([(index, 255 - index, (index * 7) % 256) for index in range(256)])

# name, header lines beyond the size, bytes a sample, bands, side files.
CASES = [
    ("int16_big_endian_utm",
     ["NBITS 16", "BYTEORDER M", "PIXELTYPE SIGNEDINT", "NODATA -9999", "ULXMAP 500015", "ULYMAP 5200045", "XDIM 30",
      "YDIM 30"], 2, 1, {".prj": UTM_33N_PRJ}),
    ("uint16_little_endian", ["NBITS 16", "BYTEORDER I", "NODATA 65535", "XLLCORNER 10", "YLLCORNER 20",
                              "CELLSIZE 0.5"], 2, 1, {}),
    ("grey_geographic", ["NBITS 8", "NODATA 7", "ULXMAP 10.125", "ULYMAP 50.875", "XDIM 0.25", "YDIM 0.25"], 1, 1,
     {".prj": GEOGRAPHIC_PRJ}),
    ("palette", ["NBITS 8", "XLLCORNER 500000", "YLLCORNER 5200000", "CELLSIZE 30"], 1, 1,
     {".prj": UTM_33N_PRJ, ".clr": TINTS}),
    # ESRI's projection lines in the header, the corner in seconds of arc (Units DS), as a GTOPO30 tile has them.
    ("geographic_seconds", ["NBITS 8", "NODATA 0", "ULXMAP -35999.5", "ULYMAP 179999.5", "XDIM 30", "YDIM 30",
                            "Projection GEOGRAPHIC", "Datum WGS84", "Zunits NO", "Units DS", "Spheroid WGS84"], 1, 1,
     {}),
    ("rgb_321", ["NBANDS 3", "BAND_RGB 321", "TOTALROWBYTES 12", "ULXMAP 100.5", "ULYMAP 200.5", "XDIM 2", "YDIM 3"],
     1, 3, {}),
    ("rotated_world_file", ["NBITS 8"], 1, 1, {".bilw": "30\n5\n-4\n-30\n500015\n5200045\n"}),
]


def kaspot_info(path):
    run = subprocess.run([KASPOT, "info", "--json", path], capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def gdal_info(path):
    run = subprocess.run(["gdalinfo", "-json", "-if", "GeoSPOT", path], capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def gdal_reference(wkt):
    reference = osr.SpatialReference()
    reference.ImportFromWkt(wkt)
    return reference


def is_epsg(reference, code):
    """Whether reference is EPSG's code; a geographic one in either axis order, as GDAL's readers give it."""
    epsg = osr.SpatialReference()
    epsg.ImportFromEPSG(code)
    return bool(reference.IsSame(epsg, ["CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS"]))


class InfoAgreesWithGdal(TemporaryFolder):
    def write_case(self, name, extra, sample_bytes, bands, side_files):
        columns, rows = 4, 3
        header = layout_header(columns, rows, *extra)
        return self.image(name, header, [0] * (columns * rows * sample_bytes * bands), side_files)

    def check_case(self, name, extra, sample_bytes, bands, side_files):
        path = self.write_case(name, extra, sample_bytes, bands, side_files)
        ours = kaspot_info(path)
        gdal = gdal_info(path)
        self.assertEqual(gdal["driverShortName"], "GeoSPOT")
        self.assertTrue(ours["opened"])
        self.assertEqual([ours["columns"], ours["rows"]], gdal["size"])
        self.assertEqual(ours["bands"], len(gdal["bands"]))
        self.assertEqual({band["type"] for band in gdal["bands"]}, {ours["sample"]["dataType"]})
        transform = gdal["geoTransform"]
        # gdalinfo writes 15 significant digits, kaspot every digit a double needs.
        wanted = [transform[i] for i in (0, 3, 1, 5, 2, 4)]
        for got, want in zip(ours["origin"] + ours["pixelSize"] + ours["rotation"], wanted):
            self.assertTrue(math.isclose(got, want, rel_tol=1e-14, abs_tol=1e-300), "have %r, want %r" % (got, want))
        wkt = gdal.get("coordinateSystem", {}).get("wkt", "")
        self.assertEqual(ours["crs"] is None, wkt == "")
        # Without PROJ kaspot gives the name the text gives, and no code.
        if wkt and os.environ.get("KASPOT_GEOKEYS") == "1":
            reference = gdal_reference(wkt)
            self.assertEqual(ours["crs"]["name"], reference.GetName())
            self.assertIsNotNone(ours["crs"]["epsg"])
            self.assertTrue(is_epsg(reference, ours["crs"]["epsg"]), ours["crs"])
        for band in gdal["bands"]:
            self.assertEqual(ours["noData"], band.get("noDataValue"))
        self.assertEqual(ours["sideFiles"], [file for file in gdal["files"] if file != path])

    def test_every_kind(self):
        for case in CASES:
            with self.subTest(case[0]):
                self.check_case(*case)


if __name__ == "__main__":
    unittest.main()
