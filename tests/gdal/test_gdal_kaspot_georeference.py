"""kaspot's outputs keep their place on Earth and their no-data value: each output, read by GDAL's own readers
(GTiff, PNG, PNM), shows the geotransform, spatial reference and no-data value GDAL shows for the image through
the GeoSPOT driver. Run with KASPOT_EXECUTABLE naming kaspot and GDAL_DRIVER_PATH the driver's folder."""

import json
import os
import subprocess
import unittest

from osgeo import gdal, osr

from geospot_files import UTM_33N_PRJ, TemporaryFolder, color_file, layout_header, open_ours

gdal.UseExceptions()

KASPOT = os.environ["KASPOT_EXECUTABLE"]
GEOKEYS = os.environ.get("KASPOT_GEOKEYS") == "1"
GEOGRAPHIC_PRJ = (
    'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]\n'
)
# A datum of no EPSG code: GeoTIFF's user-defined keys carry its ellipsoid.
OWN_DATUM_PRJ = (
    'GEOGCS["GCS_Own",DATUM["D_Own",SPHEROID["Own_Spheroid",6378000.0,300.0]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]\n'
)

def projected_prj(name, projection, parameters, geographic=GEOGRAPHIC_PRJ.strip(), unit='UNIT["Meter",1.0]'):
    """An ESRI-form projected reference, as archives carry it."""
    terms = ",".join('PARAMETER["%s",%r]' % term for term in parameters)
    return 'PROJCS["%s",%s,PROJECTION["%s"],%s,%s]\n' % (name, geographic, projection, terms, unit)


# Projected references of no EPSG code: the GeoTIFF keys of each name its projection, units and geographic base.
# name, .prj text.
OWN_PROJECTIONS = [
    ("tm_own_meridian", projected_prj("Custom_TM", "Transverse_Mercator", [
        ("False_Easting", 250000.0), ("False_Northing", -100.0), ("Central_Meridian", 13.5),
        ("Scale_Factor", 0.9999), ("Latitude_Of_Origin", 0.0)])),
    ("lcc_2sp_own_datum", projected_prj("Own_Lambert", "Lambert_Conformal_Conic", [
        ("False_Easting", 700000.0), ("False_Northing", 6600000.0), ("Central_Meridian", 3.0),
        ("Standard_Parallel_1", 44.0), ("Standard_Parallel_2", 49.0), ("Latitude_Of_Origin", 46.5)],
        geographic=OWN_DATUM_PRJ.strip())),
    ("lcc_1sp", projected_prj("Lambert_One_Parallel", "Lambert_Conformal_Conic", [
        ("False_Easting", 600000.0), ("False_Northing", 200000.0), ("Central_Meridian", 2.3),
        ("Standard_Parallel_1", 46.8), ("Scale_Factor", 0.99987742), ("Latitude_Of_Origin", 46.8)])),
    ("albers_us_feet", projected_prj("Albers_Feet", "Albers", [
        ("False_Easting", 1000.0), ("False_Northing", 0.0), ("Central_Meridian", -96.0),
        ("Standard_Parallel_1", 29.5), ("Standard_Parallel_2", 45.5), ("Latitude_Of_Origin", 23.0)],
        unit='UNIT["Foot_US",0.3048006096012192]')),
    ("albers_own_unit", projected_prj("Albers_Chains", "Albers", [
        ("False_Easting", 10.0), ("False_Northing", 20.0), ("Central_Meridian", 10.0),
        ("Standard_Parallel_1", 40.0), ("Standard_Parallel_2", 60.0), ("Latitude_Of_Origin", 50.0)],
        unit='UNIT["Chain",20.1168]')),
    ("polar_stereographic_b", projected_prj("North_Pole_Grid", "Stereographic_North_Pole", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", -45.0),
        ("Standard_Parallel_1", 70.0)])),
    ("polar_stereographic_a", 'PROJCS["South_Pole_Grid",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",'
     '6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],'
     'PROJECTION["Polar_Stereographic"],PARAMETER["latitude_of_origin",-90],PARAMETER["central_meridian",10],'
     'PARAMETER["scale_factor",0.994],PARAMETER["false_easting",2000000],PARAMETER["false_northing",2000000],'
     'UNIT["metre",1]]\n'),
    ("mercator_2sp", projected_prj("Mercator_Own", "Mercator", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", 100.0),
        ("Standard_Parallel_1", 10.0)])),
    ("mercator_1sp", 'PROJCS["Mercator_Scaled",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,'
     '298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Mercator_1SP"],'
     'PARAMETER["central_meridian",110],PARAMETER["scale_factor",0.997],PARAMETER["false_easting",3900000],'
     'PARAMETER["false_northing",900000],UNIT["metre",1]]\n'),
    ("lambert_azimuthal", projected_prj("Azimuthal_Own", "Lambert_Azimuthal_Equal_Area", [
        ("False_Easting", 1000.0), ("False_Northing", 2000.0), ("Central_Meridian", 10.0),
        ("Latitude_Of_Origin", 52.0)])),
    ("equirectangular", projected_prj("Equidistant_Own", "Equidistant_Cylindrical", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", 10.0),
        ("Standard_Parallel_1", 30.0)])),
    ("oblique_stereographic", projected_prj("Double_Own", "Double_Stereographic", [
        ("False_Easting", 155000.0), ("False_Northing", 463000.0), ("Central_Meridian", 5.4),
        ("Scale_Factor", 0.9999079), ("Latitude_Of_Origin", 52.1)])),
    ("polyconic", projected_prj("Polyconic_Own", "Polyconic", [
        ("False_Easting", 5000000.0), ("False_Northing", 10000000.0), ("Central_Meridian", -54.0),
        ("Latitude_Of_Origin", 0.0)])),
    ("cassini", projected_prj("Cassini_Own", "Cassini", [
        ("False_Easting", 430000.0), ("False_Northing", 4000.0), ("Central_Meridian", -61.3),
        ("Scale_Factor", 1.0), ("Latitude_Of_Origin", 10.4)])),
]
# References the keys do not say, whose .prj goes beside the TIFF: a projection GeoTIFF does not name, and
# angles in grads (the keys' angles are in degrees; these were once written as if they were).
# name, header lines beyond the layout, .prj text.
OWN_GRAD_PRJ = OWN_DATUM_PRJ.replace("GCS_Own", "GCS_Own_Grad").replace(
    'UNIT["Degree",0.0174532925199433]', 'UNIT["Grad",0.01570796326794897]')
BESIDE = [
    ("mollweide", ["XLLCORNER 0", "YLLCORNER 0", "CELLSIZE 30"], projected_prj("Mollweide_Own", "Mollweide", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", 12.0)])),
    ("geographic_grads", ["ULXMAP 1.5", "ULYMAP 2.5", "XDIM 0.5", "YDIM 0.5"], OWN_GRAD_PRJ),
    ("projected_on_grads", ["XLLCORNER 0", "YLLCORNER 0", "CELLSIZE 30"],
     projected_prj("TM_Grads", "Transverse_Mercator", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", 2.0), ("Scale_Factor", 1.0),
        ("Latitude_Of_Origin", 50.0)], geographic=OWN_GRAD_PRJ.strip())),
]
TINTS = color_file([(index, 255 - index, (index * 7) % 256) for index in range(256)])

# name, header lines beyond the layout, bands, side files, the outputs' extensions.
CASES = [
    ("grey_geographic", ["ULXMAP 10.125", "ULYMAP 50.875", "XDIM 0.25", "YDIM 0.25", "NODATA 7"], 1,
     {".prj": GEOGRAPHIC_PRJ}, ["tif", "png", "pgm"]),
    ("palette_utm", ["XLLCORNER 500000", "YLLCORNER 5200000", "CELLSIZE 30", "NODATA_VALUE 3"], 1,
     {".prj": UTM_33N_PRJ, ".clr": TINTS}, ["tif", "png", "ppm"]),
    ("rgb_321", ["BAND_RGB 321", "ULXMAP 100.5", "ULYMAP 200.5", "XDIM 2", "YDIM 3"], 3, {}, ["tif", "png", "ppm"]),
    # ESRI's projection lines in the header, the corner and the pixel in seconds of arc (Units DS).
    ("header_seconds", ["ULXMAP -35999.5", "ULYMAP 179999.5", "XDIM 30", "YDIM 30", "NODATA 0",
                        "Projection GEOGRAPHIC", "Datum WGS84", "Zunits NO", "Units DS", "Spheroid WGS84",
                        "Xshift 0.0", "Yshift 0.0", "Parameters"], 1, {}, ["tif", "png", "pgm"]),
    ("header_nad27", ["XLLCORNER -100", "YLLCORNER 40", "CELLSIZE 0.5", "Projection GEOGRAPHIC", "Datum NAD27",
                      "Units DD"], 1, {}, ["tif", "png"]),
    ("own_datum", ["ULXMAP 1.5", "ULYMAP 2.5", "XDIM 0.5", "YDIM 0.5"], 1, {".prj": OWN_DATUM_PRJ}, ["tif"]),
    ("none", [], 1, {}, ["tif", "png", "pgm"]),
]
# World files beside an image whose header has no georeferencing keys: GDAL's reader tries .blw, .bilw, then
# .wld, and passes over one that is no world file to it (fewer than six numbers).
NORTH_UP = "30\n0\n0\n-30\n500015\n5200045\n"
ROTATED = "30\n5\n-4\n-30\n500015\n5200045\n"
BLANKS_AROUND = "\n  10.5\n\n0\n0\n-10.5\t\n100\n200\nextra lines unread\n"
# name, header lines beyond the layout, side files, the world file the place is from ("header": the header's).
WORLD_CASES = [
    ("blw", [], {".blw": NORTH_UP}, ".blw"),
    ("bilw", [], {".bilw": ROTATED}, ".bilw"),
    ("wld", [], {".wld": BLANKS_AROUND, ".prj": UTM_33N_PRJ}, ".wld"),
    ("blw_first", [], {".blw": NORTH_UP, ".bilw": ROTATED, ".wld": BLANKS_AROUND}, ".blw"),
    ("bilw_before_wld", [], {".bilw": ROTATED, ".wld": BLANKS_AROUND}, ".bilw"),
    ("rotated_utm", [], {".blw": ROTATED, ".prj": UTM_33N_PRJ}, ".blw"),
    # A positive height: GDAL reads a TIFF's negative ModelPixelScale as north-up, so the place is a matrix.
    ("south_up", [], {".blw": "30\n0\n0\n30\n500015\n5200045\n"}, ".blw"),
    ("five_numbers_passed_over", [], {".blw": "30\n0\n0\n-30\n500015\n", ".wld": ROTATED}, ".wld"),
    ("header_wins", ["XLLCORNER 10", "YLLCORNER 20", "CELLSIZE 2"], {".blw": ROTATED}, "header"),
]
WORLD_FILE = {"png": ".pgw", "ppm": ".wld", "pgm": ".wld"}
READERS = {"tif": "GTiff", "png": "PNG", "ppm": "PNM", "pgm": "PNM"}


def kaspot_info(path):
    run = subprocess.run([KASPOT, "info", "--json", path], capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def run_kaspot(*arguments):
    return subprocess.run([KASPOT, "convert", "--no-progress", *arguments], capture_output=True, text=True,
                          check=True)


def side_file(output, extension):
    return os.path.splitext(output)[0] + extension


def prj_reference(path):
    reference = osr.SpatialReference()
    with open(path, encoding="ascii") as text:
        # Line by line, as GDAL's readers load a .prj: ESRI's projection lines are read so alone.
        reference.ImportFromESRI(text.read().splitlines())
    return reference


class OutputsKeepGeoreferencing(TemporaryFolder):
    def write_case(self, name, extra, bands, side_files):
        columns, rows = 4, 3
        header = layout_header(columns, rows, "NBITS 8", "NBANDS %d" % bands, "TOTALROWBYTES %d" % (columns * bands),
                               *extra)
        return self.image(name, header, range(columns * rows * bands), side_files)

    def output_reference(self, output, extension):
        """The spatial reference of output as a reader finds it: GeoTIFF's keys, else the .prj beside it."""
        if extension == "tif":
            reference = gdal.OpenEx(output, allowed_drivers=["GTiff"]).GetSpatialRef()
            if reference is not None:
                return reference
        prj = side_file(output, ".prj")
        return prj_reference(prj) if os.path.exists(prj) else None

    def check_output(self, source, output, extension):
        dataset = gdal.OpenEx(output, allowed_drivers=[READERS[extension]])
        expected_transform = source.GetGeoTransform(can_return_null=True)
        self.assertEqual(dataset.GetGeoTransform(can_return_null=True) is None, expected_transform is None)
        if expected_transform is not None:
            for got, wanted in zip(dataset.GetGeoTransform(), expected_transform):
                self.assertAlmostEqual(got, wanted, places=9)
        expected_reference = source.GetSpatialRef()
        reference = self.output_reference(output, extension)
        self.assertEqual(reference is None, expected_reference is None)
        if expected_reference is not None:
            # The references alike, whatever the order their axes are stored in.
            self.assertTrue(reference.IsSame(expected_reference, ["IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES"]),
                            reference.ExportToWkt())
        if extension != "ppm" and extension != "pgm":
            self.assertEqual(dataset.GetRasterBand(1).GetNoDataValue(),
                             source.GetRasterBand(1).GetNoDataValue())

    def test_each_output_shows_what_the_driver_shows(self):
        for name, extra, bands, side_files, extensions in CASES:
            image = self.write_case(name, extra, bands, side_files)
            source = open_ours(image)
            for extension in extensions:
                with self.subTest(image=name, output=extension):
                    output = os.path.join(self.folder, "%s_%s.%s" % (name, extension, extension))
                    result = run_kaspot(image, output)
                    self.assertEqual(result.stderr, "")
                    self.check_output(source, output, extension)
                    if name == "none":
                        self.assertFalse(os.path.exists(side_file(output, ".prj")))
                        self.assertFalse(os.path.exists(side_file(output, WORLD_FILE.get(extension, ".tfw"))))

    def test_a_world_file_gives_the_place_the_driver_shows(self):
        for name, extra, side_files, source in WORLD_CASES:
            image = self.write_case(name, extra, 1, side_files)
            dataset = open_ours(image)
            transform = list(dataset.GetGeoTransform())
            with self.subTest(image=name, output="info"):
                info = kaspot_info(image)
                self.assertEqual(info["origin"] + info["pixelSize"] + info["rotation"],
                                 [transform[0], transform[3], transform[1], transform[5], transform[2], transform[4]])
                wanted_file = None if source == "header" else side_file(image, source)
                self.assertEqual(info["worldFile"], wanted_file)
                if wanted_file is not None:
                    self.assertIn(wanted_file, dataset.GetFileList())
            for extension in ["tif", "png"]:
                with self.subTest(image=name, output=extension):
                    output = os.path.join(self.folder, "%s_%s.%s" % (name, extension, extension))
                    self.assertEqual(run_kaspot(image, output).stderr, "")
                    self.check_output(dataset, output, extension)

    def test_a_world_file_gdal_reads_otherwise_gives_no_place(self):
        # GDAL reads a comma as the decimal point and the number at the start of a line with more after it; kaspot
        # takes no place rather than risk another, and does not go on to the next name.
        for name, text in [("comma", "30,5\n0\n0\n-30\n500015\n5200045\n"),
                           ("trailing_text", "30 m\n0\n0\n-30\n500015\n5200045\n")]:
            image = self.write_case(name, [], 1, {".blw": text, ".wld": NORTH_UP})
            self.assertEqual(open_ours(image).GetGeoTransform()[1], 30.5 if name == "comma" else 30)
            with self.subTest(image=name, output="info"):
                info = kaspot_info(image)
                self.assertIsNone(info["origin"])
                self.assertIn(side_file(image, ".blw"), info["placeLeftOut"])
            for extension in ["tif", "png"]:
                with self.subTest(image=name, output=extension):
                    output = os.path.join(self.folder, "%s_out.%s" % (name, extension))
                    result = run_kaspot(image, output)
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertIn("is written without a place", result.stderr)
                    dataset = gdal.OpenEx(output, allowed_drivers=[READERS[extension]])
                    self.assertIsNone(dataset.GetGeoTransform(can_return_null=True))
                    self.assertFalse(os.path.exists(side_file(output, ".pgw")))

    @unittest.skipUnless(GEOKEYS, "kaspot is built without GeoTIFF keys")
    def test_projections_of_no_epsg_code_are_keys(self):
        extra = ["XLLCORNER 500000", "YLLCORNER 5200000", "CELLSIZE 30"]
        for name, prj in OWN_PROJECTIONS:
            with self.subTest(projection=name):
                image = self.write_case(name, extra, 1, {".prj": prj})
                output = os.path.join(self.folder, name + "_out.tif")
                result = run_kaspot(image, output)
                self.assertEqual(result.stderr, "")
                self.assertFalse(os.path.exists(side_file(output, ".prj")))
                self.check_output(open_ours(image), output, "tif")

    @unittest.skipUnless(GEOKEYS, "kaspot is built without GeoTIFF keys")
    def test_what_the_keys_do_not_say_goes_beside(self):
        for name, extra, prj in BESIDE:
            with self.subTest(reference=name):
                image = self.write_case(name, extra, 1, {".prj": prj})
                output = os.path.join(self.folder, name + "_out.tif")
                result = run_kaspot(image, output)
                self.assertEqual(len(result.stderr.splitlines()), 1)
                self.assertIn("do not name the spatial reference", result.stderr)
                self.assertIsNone(gdal.OpenEx(output, allowed_drivers=["GTiff"]).GetSpatialRef())
                self.check_output(open_ours(image), output, "tif")

    def test_no_georeference_leaves_them_out(self):
        name, extra, bands, side_files, _ = CASES[1]
        image = self.write_case(name, extra, bands, side_files)
        for extension in ["tif", "png"]:
            with self.subTest(output=extension):
                output = os.path.join(self.folder, "plain." + extension)
                run_kaspot("--no-georeference", image, output)
                dataset = gdal.OpenEx(output, allowed_drivers=[READERS[extension]])
                self.assertIsNone(dataset.GetGeoTransform(can_return_null=True))
                self.assertIsNone(dataset.GetSpatialRef())
                self.assertIsNone(dataset.GetRasterBand(1).GetNoDataValue())
                self.assertFalse(os.path.exists(side_file(output, ".prj")))
                self.assertFalse(os.path.exists(side_file(output, ".pgw")))

    def test_a_users_world_file_stays(self):
        name, extra, bands, side_files, _ = CASES[0]
        image = self.write_case(name, extra, bands, side_files)
        output = os.path.join(self.folder, "mine.png")
        with open(side_file(output, ".pgw"), "w", encoding="ascii") as world:
            world.write("mine\n")
        result = run_kaspot(image, output)
        with open(side_file(output, ".pgw"), encoding="ascii") as world:
            self.assertEqual(world.read(), "mine\n")
        self.assertIn("mine.pgw exists already", result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1)
        self.assertTrue(os.path.exists(side_file(output, ".prj")))
        run_kaspot("--overwrite", image, output)
        with open(side_file(output, ".pgw"), encoding="ascii") as world:
            self.assertNotEqual(world.read(), "mine\n")
        self.assertEqual([f for f in os.listdir(self.folder) if ".kaspot-" in f], [])

    def test_the_images_own_files_stay_beside_an_output_of_its_name(self):
        # An output beside the image under its base name: its .prj and world file are the image's own.
        name, extra, bands, side_files, _ = CASES[1]
        image = self.write_case(name, extra, bands, side_files)
        prj = side_file(image, ".prj")
        self.assertTrue(os.path.exists(prj))
        world = side_file(image, ".wld")
        with open(world, "w", encoding="ascii") as text:
            text.write("the image's own\n")
        before = {path: os.stat(path).st_ino for path in (prj, world)}
        for extension in ("png", "pgm"):
            with self.subTest(output=extension):
                result = run_kaspot("--overwrite", image, side_file(image, "." + extension))
                self.assertIn("belongs to", result.stderr)
                self.assertEqual({path: os.stat(path).st_ino for path in (prj, world)}, before)
        with open(world, encoding="ascii") as text:
            self.assertEqual(text.read(), "the image's own\n")


if __name__ == "__main__":
    unittest.main()
