"""Prints, as one JSON line, how QGIS draws an image: the renderer's type and the colour of each pixel, drawn one
picture pixel per image pixel, and the GDAL driver that opened it. Run in its own process, so that the environment
(GDAL_SKIP=GeoSPOT for GDAL alone) decides which drivers QGIS's GDAL has.

Usage: render_layer.py PATH PNG"""

import json
import os
import sys

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

from osgeo import gdal  # noqa: E402
from qgis.core import QgsApplication, QgsMapRendererSequentialJob, QgsMapSettings, QgsRasterLayer  # noqa: E402
from qgis.PyQt.QtCore import QSize  # noqa: E402
from qgis.PyQt.QtGui import QImage  # noqa: E402


def render(path, png):
    layer = QgsRasterLayer(path, os.path.basename(path), "gdal")
    if not layer.isValid():
        return {"error": layer.error().message()}
    width, height = layer.width(), layer.height()
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setExtent(layer.extent())
    settings.setOutputSize(QSize(width, height))
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    job.renderedImage().save(png)
    picture = QImage(png)
    return {
        "driver": gdal.Open(path).GetDriver().ShortName,
        "renderer": layer.renderer().type(),
        "colours": [[picture.pixelColor(x, y).getRgb()[:3] for x in range(width)] for y in range(height)],
    }


application = QgsApplication([], False)
application.initQgis()
print(json.dumps(render(sys.argv[1], sys.argv[2])))
