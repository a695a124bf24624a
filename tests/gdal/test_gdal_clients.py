"""The driver through the clients a GIS user has: rasterio naming the driver, and QGIS rendering headless.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so; GEOSPOT_SAMPLES the samples folder."""

import os
import shutil
import tempfile
import unittest

import numpy

from geospot_files import color_file, layout_header, read_color_file, write_image

SAMPLES = os.environ["GEOSPOT_SAMPLES"]
TABLE = [(i, 255 - i, (3 * i) % 256) for i in range(256)]
# Two columns, two rows, stored blue, green, red band by band in each row.
BLUE_FIRST = [201, 202, 101, 102, 1, 2, 203, 204, 103, 104, 3, 4]
RED = [[1, 2], [3, 4]]
GREEN = [[101, 102], [103, 104]]
BLUE = [[201, 202], [203, 204]]


class Images(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="geospot-clients-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.palette = write_image(self.folder, "palette", layout_header(2, 2, "ULXMAP 0.5", "ULYMAP 1.5"),
                                   [0, 1, 2, 255], {".clr": color_file(TABLE)})
        self.scene = write_image(self.folder, "scene", layout_header(2, 2, "NBANDS 3", "BAND_RGB 321",
                                                                     "ULXMAP 0.5", "ULYMAP 1.5"), BLUE_FIRST)


class Rasterio(Images):
    def test_palette_and_blue_first_images_with_the_driver_named(self):
        import rasterio

        with rasterio.open(self.palette, driver="GeoSPOT") as dataset:
            self.assertEqual(dataset.driver, "GeoSPOT")
            numpy.testing.assert_array_equal(dataset.read(1), [[0, 1], [2, 255]])
            colormap = dataset.colormap(1)
            self.assertEqual([colormap[i][:3] for i in (0, 1, 2, 255)], [TABLE[0], TABLE[1], TABLE[2], TABLE[255]])
        with rasterio.open(self.scene, driver="GeoSPOT") as dataset:
            numpy.testing.assert_array_equal(dataset.read(), [RED, GREEN, BLUE])
            self.assertEqual([c.name for c in dataset.colorinterp], ["red", "green", "blue"])
        with rasterio.open(os.path.join(SAMPLES, "relief.bil"), driver="GeoSPOT") as relief:
            colormap = relief.colormap(1)
            self.assertEqual([colormap[i][:3] for i in range(256)],
                             read_color_file(os.path.join(SAMPLES, "relief.clr")))


_APPLICATION = []


def qgis_application():
    """One QGIS application for the process: QGIS cannot be started twice."""
    if not _APPLICATION:
        from qgis.core import QgsApplication

        application = QgsApplication([], False)
        application.initQgis()
        _APPLICATION.append(application)
    return _APPLICATION[0]


class Qgis(Images):
    def setUp(self):
        super().setUp()
        os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
        try:
            qgis_application()
        except ImportError as missing:
            self.skipTest("python3-qgis cannot be imported (%s): scripts/install-deps.sh gdal installs it" % missing)

    def layer(self, path):
        from qgis.core import QgsRasterLayer

        layer = QgsRasterLayer(path, os.path.basename(path), "gdal")
        self.assertTrue(layer.isValid(), layer.error().message())
        return layer

    def render(self, layer, name):
        """The layer drawn onto a 2 by 2 picture, one pixel per image pixel, saved as a PNG; its colours."""
        from qgis.core import QgsMapRendererSequentialJob, QgsMapSettings
        from qgis.PyQt.QtCore import QSize

        settings = QgsMapSettings()
        settings.setLayers([layer])
        settings.setExtent(layer.extent())
        settings.setOutputSize(QSize(2, 2))
        job = QgsMapRendererSequentialJob(settings)
        job.start()
        job.waitForFinished()
        png = os.path.join(self.folder, name + ".png")
        self.assertTrue(job.renderedImage().save(png))
        from qgis.PyQt.QtGui import QImage

        picture = QImage(png)
        return [[picture.pixelColor(x, y).getRgb()[:3] for x in range(2)] for y in range(2)]

    def test_palette_image_renders_in_its_colours(self):
        layer = self.layer(self.palette)
        self.assertEqual(layer.renderer().type(), "paletted")
        colours = self.render(layer, "palette")
        self.assertEqual(colours, [[TABLE[0], TABLE[1]], [TABLE[2], TABLE[255]]])

    def test_blue_first_image_renders_red_green_blue(self):
        from qgis.core import QgsContrastEnhancement

        layer = self.layer(self.scene)
        renderer = layer.renderer()
        self.assertEqual(renderer.type(), "multibandcolor")
        self.assertEqual([renderer.redBand(), renderer.greenBand(), renderer.blueBand()], [1, 2, 3])
        # Without a stretch, so that each pixel's colour is its three samples.
        for contrast in (renderer.redContrastEnhancement(), renderer.greenContrastEnhancement(),
                         renderer.blueContrastEnhancement()):
            if contrast is not None:
                contrast.setContrastEnhancementAlgorithm(QgsContrastEnhancement.NoEnhancement)
        wanted = [[(RED[y][x], GREEN[y][x], BLUE[y][x]) for x in range(2)] for y in range(2)]
        self.assertEqual(self.render(layer, "scene"), wanted)


if __name__ == "__main__":
    unittest.main()
