"""Prints, as one JSON line per path, what GDAL makes of each image: the driver, the bands' types, a digest of the
pixels, the geotransform, the spatial reference and the no-data values; or the error. Run in its own process so
that the environment (GDAL_DRIVER_PATH, GDAL_SKIP) decides which drivers there are, and a hang is the caller's
timeout rather than its own.

Usage: describe_raster.py [--only DRIVER] PATH..."""

import hashlib
import json
import sys
import time

from osgeo import gdal

gdal.UseExceptions()


def describe(path, drivers):
    started = time.monotonic()
    try:
        dataset = gdal.OpenEx(path, gdal.OF_RASTER, **({"allowed_drivers": drivers} if drivers else {}))
    except RuntimeError as error:
        return {"error": str(error), "seconds": time.monotonic() - started}
    seconds = time.monotonic() - started
    bands = [dataset.GetRasterBand(b) for b in range(1, dataset.RasterCount + 1)]
    digest = hashlib.sha256()
    for band in bands:
        digest.update(band.ReadRaster())
    srs = dataset.GetSpatialRef()
    table = bands[0].GetColorTable()
    return {
        "driver": dataset.GetDriver().ShortName,
        "seconds": seconds,
        "size": [dataset.RasterXSize, dataset.RasterYSize],
        "types": [gdal.GetDataTypeName(band.DataType) for band in bands],
        "pixels": digest.hexdigest(),
        "geotransform": list(dataset.GetGeoTransform(can_return_null=True) or []),
        "srs": srs.ExportToWkt() if srs is not None else None,
        "nodata": [band.GetNoDataValue() for band in bands],
        "colours": [table.GetColorEntry(i)[:3] for i in range(table.GetCount())] if table else None,
        "files": sorted(dataset.GetFileList()),
    }


def main(arguments):
    drivers = None
    if arguments[:1] == ["--only"]:
        drivers, arguments = [arguments[1]], arguments[2:]
    for path in arguments:
        print(json.dumps(describe(path, drivers)))


if __name__ == "__main__":
    main(sys.argv[1:])
