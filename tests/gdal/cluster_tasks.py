"""The work the Dask workers of the cluster tests do: importable by every worker, whose PYTHONPATH names this
folder, and by the test itself for the same work in one process."""

import os
import uuid

from osgeo import gdal

from servers import config_options

OURS = ["GeoSPOT"]
# Output that depends on the pixels alone: one compression thread, and no side file of GDAL's own beside it.
COG_OPTIONS = ["COMPRESS=DEFLATE", "NUM_THREADS=1", "BLOCKSIZE=256", "OVERVIEW_RESAMPLING=NEAREST"]


def convert_to_cog(source, target):
    """Converts the GeoSPOT image at SOURCE to a Cloud Optimized GeoTIFF at TARGET, written under a name of its
    own beside it and renamed into place when complete, so that a reader never sees half a file. Answers the
    process that did it."""
    gdal.UseExceptions()
    partial = "%s.%s.partial" % (target, uuid.uuid4().hex)
    try:
        with config_options({"GDAL_PAM_ENABLED": "NO"}):
            image = gdal.OpenEx(source, gdal.OF_RASTER, allowed_drivers=OURS)
            gdal.Translate(partial, image, format="COG", creationOptions=COG_OPTIONS)
            image = None
        os.replace(partial, target)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return os.getpid()


def close_cached_files():
    """Closes the datasets xarray keeps open in this process between tasks; answers how many."""
    from xarray.backends import file_manager

    keys = list(file_manager.FILE_CACHE.keys())
    for key in keys:
        file_manager.FILE_CACHE.pop(key).close()
    return len(keys)
