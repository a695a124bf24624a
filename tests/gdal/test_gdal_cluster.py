"""GeoSPOT images read by many processes at once: a Dask distributed cluster on 127.0.0.1 (one scheduler and three
workers, each a process of its own, each loading the plug-in) reads one image in chunks through rioxarray and
converts a folder of images to Cloud Optimized GeoTIFF, one task per image, from disk and over HTTP; the results
are the ones a single process gets.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so; GEOSPOT_SAMPLES the samples folder."""

import os
import shutil
import tempfile
import unittest

import numpy
from osgeo import gdal

import cluster_tasks
import servers
from geospot_files import layout_header, write_image
from servers import config_options

gdal.UseExceptions()

SAMPLES = os.environ["GEOSPOT_SAMPLES"]
HERE = os.path.dirname(os.path.abspath(__file__))
HTTP_OPTIONS = {"GDAL_DISABLE_READDIR_ON_OPEN": "YES", "GDAL_HTTP_MAX_RETRY": "0", "GDAL_HTTP_TIMEOUT": "20"}


def write_images(folder):
    """A small archive of images: the two samples, a larger one-band image (COG makes overviews of it), and a
    16-bit one. Answers the names of the .bil files."""
    os.makedirs(folder)
    for name in ("relief.bil", "relief.hdr", "relief.clr", "scene.bil", "scene.hdr"):
        shutil.copyfile(os.path.join(SAMPLES, name), os.path.join(folder, name))
    columns, rows = 900, 700
    gradient = (numpy.add.outer(numpy.arange(rows) * 3, numpy.arange(columns)) % 256).astype(numpy.uint8)
    write_image(folder, "large", layout_header(columns, rows, "ULXMAP 500015", "ULYMAP 4200015", "XDIM 30",
                                               "YDIM 30"), gradient.tobytes())
    heights = (numpy.arange(300 * 200, dtype=numpy.uint16) * 7).reshape(200, 300)
    write_image(folder, "heights", layout_header(300, 200, "NBITS 16", "BYTEORDER I"), heights.tobytes())
    return ["relief.bil", "scene.bil", "large.bil", "heights.bil"]


def file_bytes(path):
    with open(path, "rb") as data:
        return data.read()


class Cluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        try:
            import distributed  # noqa: F401
            import rioxarray  # noqa: F401
        except ImportError as missing:
            raise unittest.SkipTest("the cluster tests need python3-distributed and python3-rioxarray: %s" % missing)
        cls.workspace = tempfile.mkdtemp(prefix="geospot-cluster-")
        cls.images = os.path.join(cls.workspace, "images")
        cls.names = write_images(cls.images)
        cls.staging = os.path.join(cls.workspace, "staging")
        os.mkdir(cls.staging)
        cls.earlier_tmpdir = gdal.GetConfigOption("CPL_TMPDIR")
        gdal.SetConfigOption("CPL_TMPDIR", cls.staging)
        # Where each worker's GDAL finds the plug-in (and the plug-in the module, when named), and the tasks.
        worker_environment = dict(HTTP_OPTIONS, CPL_TMPDIR=cls.staging, GDAL_DRIVER_PATH=os.environ["GDAL_DRIVER_PATH"],
                                  GEOSPOT_MODULE=os.environ.get("GEOSPOT_MODULE", ""),
                                  KASPOT_MODULE=os.environ.get("KASPOT_MODULE", ""),
                                  PYTHONPATH=os.pathsep.join(filter(None, [HERE, os.environ.get("PYTHONPATH")])))
        try:
            cls.nginx = servers.Nginx(cls.workspace).start()
            cls.cluster = servers.DaskCluster(worker_environment).__enter__()
        except servers.ServerUnavailable as missing:
            cls.tearDownClass()
            raise unittest.SkipTest(str(missing))
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for server in ("cluster", "nginx"):
            if hasattr(cls, server):
                getattr(cls, server).stop()
        gdal.SetConfigOption("CPL_TMPDIR", cls.earlier_tmpdir)
        shutil.rmtree(cls.workspace)

    def sources(self):
        """Each image on disk and through /vsicurl/, as (name of the output, path)."""
        for name in self.names:
            base = os.path.splitext(name)[0]
            yield base + "-disk", os.path.join(self.images, name)
            yield base + "-http", "/vsicurl/" + self.nginx.url("images/" + name)

    def assertNothingStagedAnywhere(self):
        """No staging folder left once every process has closed its datasets: a worker closes those of a task
        when it lets the task's data go, which may come a moment after the result."""
        def nothing_staged():
            self.cluster.client.run(cluster_tasks.close_cached_files)
            return os.listdir(self.staging) == []
        try:
            servers.wait_until(nothing_staged, 10, "every staging folder removed")
        except TimeoutError:
            self.fail("staging folders left: %s" % os.listdir(self.staging))

    def test_the_workers_are_three_processes_of_their_own(self):
        workers = self.cluster.client.scheduler_info()["workers"]
        self.assertEqual(len(workers), 3)
        pids = set(self.cluster.client.run(os.getpid).values())
        self.assertEqual(pids, set(self.cluster.worker_pids()))
        self.assertNotIn(os.getpid(), pids)

    def test_rioxarray_reads_an_image_in_chunks_over_the_workers_as_one_process_does(self):
        import rioxarray
        from distributed import get_task_stream

        for path in (os.path.join(self.images, "scene.bil"), "/vsicurl/" + self.nginx.url("images/scene.bil")):
            with self.subTest(path), config_options(HTTP_OPTIONS):
                whole = gdal.OpenEx(path, gdal.OF_RASTER, allowed_drivers=cluster_tasks.OURS).ReadAsArray()
                chunked = rioxarray.open_rasterio(path, chunks={"band": 1, "y": 48, "x": 64}, lock=False,
                                                  driver="GeoSPOT")
                self.assertEqual(chunked.data.npartitions, 3 * 4 * 4)
                with get_task_stream(self.cluster.client) as tasks:
                    values = chunked.compute().values
                chunked.close()
                numpy.testing.assert_array_equal(values, whole)
                workers = {task["worker"] for task in tasks.data}
                self.assertGreater(len(workers), 1, "every chunk was read by one worker")
                self.assertNothingStagedAnywhere()

    def test_converting_to_cog_one_task_per_image_gives_the_bytes_one_process_gives(self):
        alone = os.path.join(self.workspace, "alone")
        spread = os.path.join(self.workspace, "spread")
        os.mkdir(alone)
        os.mkdir(spread)
        jobs = list(self.sources())
        with config_options(HTTP_OPTIONS):
            for output, source in jobs:
                cluster_tasks.convert_to_cog(source, os.path.join(alone, output + ".tif"))
        futures = [self.cluster.client.submit(cluster_tasks.convert_to_cog, source,
                                              os.path.join(spread, output + ".tif"), pure=False)
                   for output, source in jobs]
        pids = self.cluster.client.gather(futures)
        self.assertGreater(len(set(pids)), 1, "every image was converted by one worker")
        self.assertNotIn(os.getpid(), pids)
        # Every output in place, and no partial file left.
        self.assertEqual(sorted(os.listdir(spread)), sorted(output + ".tif" for output, _ in jobs))
        for output, _ in jobs:
            with self.subTest(output):
                self.assertEqual(file_bytes(os.path.join(spread, output + ".tif")),
                                 file_bytes(os.path.join(alone, output + ".tif")))
        # The same pixels from disk and over HTTP, and a COG that GDAL reads back as the image.
        for name in self.names:
            base = os.path.splitext(name)[0]
            with self.subTest(name):
                self.assertEqual(file_bytes(os.path.join(spread, base + "-disk.tif")),
                                 file_bytes(os.path.join(spread, base + "-http.tif")))
                converted = gdal.Open(os.path.join(spread, base + "-disk.tif"))
                self.assertEqual(converted.GetMetadata("IMAGE_STRUCTURE").get("LAYOUT"), "COG")
                original = gdal.OpenEx(os.path.join(self.images, name), allowed_drivers=cluster_tasks.OURS)
                numpy.testing.assert_array_equal(converted.ReadAsArray(), original.ReadAsArray())
        # A band lives only as long as its dataset.
        large = gdal.Open(os.path.join(spread, "large-disk.tif"))
        self.assertGreater(large.GetRasterBand(1).GetOverviewCount(), 0)
        self.assertNothingStagedAnywhere()


if __name__ == "__main__":
    unittest.main()
