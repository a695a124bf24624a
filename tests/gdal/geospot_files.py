"""Small GeoSPOT images written for the driver's tests: a header, the image bytes and optional side files; the
test case that writes them into a folder of its own, and what the tests share about opening them."""

import os
import re
import shutil
import tempfile
import unittest

from osgeo import gdal

# The driver alone, as the tests allow it when they mean the driver's answer and no other reader's.
OURS = ["GeoSPOT"]
UTM_33N_PRJ = (
    'PROJCS["WGS_1984_UTM_Zone_33N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,'
    '298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
    'PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",15.0],'
    'PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]]\n'
)


def open_ours(path):
    return gdal.OpenEx(path, gdal.OF_RASTER, allowed_drivers=OURS)


def is_ours(message):
    """True when an error message is the driver's own: it begins each with the driver's name."""
    return message.startswith("GeoSPOT: ")


def formats_entry(formats):
    """The driver's line of `gdalinfo --formats` as (kinds, capabilities), e.g. ("raster", "rov"), or None; what
    follows the capabilities differs between GDAL's versions."""
    found = re.search(r"^ *GeoSPOT -([a-z-]+)- \(([a-z+]+)\): ", formats, re.MULTILINE)
    return found.groups() if found else None


def write_image(directory, name, header, data, side_files=None):
    """Writes NAME.bil with DATA and NAME.hdr with the HEADER lines; SIDE_FILES maps an extension to its text."""
    base = os.path.join(directory, name)
    with open(base + ".hdr", "w", encoding="ascii") as text:
        text.write("".join(line + "\n" for line in header))
    with open(base + ".bil", "wb") as image:
        image.write(bytes(data))
    for extension, content in (side_files or {}).items():
        with open(base + extension, "w", encoding="ascii") as text:
            text.write(content)
    return base + ".bil"


def color_file(entries, index_column=None):
    """A colour table text: a comment line, then one line "index red green blue" per entry."""
    indices = index_column or range(len(entries))
    lines = ["! written by the driver tests"]
    lines += ["%d %d %d %d" % (index, red, green, blue) for index, (red, green, blue) in zip(indices, entries)]
    return "\n".join(lines) + "\n"


def read_color_file(path):
    """The table the module makes of a colour file: entry i from the i-th line after the comments, the
    index column ignored, each value's low 8 bits."""
    with open(path, encoding="ascii") as text:
        lines = [line for line in text.read().split("\n") if line and not line.startswith("!")]
    return [tuple(int(value) & 0xFF for value in line.split()[1:4]) for line in lines[:256]]


def layout_header(columns, rows, *extra):
    return ["NCOLS %d" % columns, "NROWS %d" % rows] + list(extra)


class TemporaryFolder(unittest.TestCase):
    """A test case with a folder of its own, removed after each test."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="geospot-gdal-")
        self.addCleanup(shutil.rmtree, self.folder)

    def image(self, name, header, data, side_files=None):
        return write_image(self.folder, name, header, data, side_files)

    def first_band(self, path, drivers=OURS):
        # A band of a dataset that has gone is no band: the test keeps each dataset while it runs.
        dataset = gdal.OpenEx(path, gdal.OF_RASTER, allowed_drivers=drivers)
        self.addCleanup(lambda: dataset)
        return dataset.GetRasterBand(1)
