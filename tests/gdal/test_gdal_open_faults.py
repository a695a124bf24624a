"""What this machine puts in an open's way: an ".aux.xml" that is a FIFO or a device, a process killed while
its datasets on virtual paths are open, a temporary folder that cannot take the staged side files. Each open
runs in a child process, so that a hang fails the test rather than blocking it.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so; GEOSPOT_SAMPLES the samples folder."""

import errno
import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import zipfile

from geospot_files import TemporaryFolder

SAMPLES = os.environ["GEOSPOT_SAMPLES"]
CHILD_TIMEOUT = 30

# Opens argv[1] with the drivers argv[2] names (every driver when empty) and prints what it shows as JSON; with
# argv[3] ("hold") it keeps the dataset open after printing, until it is killed.
OPENER = """
import json, sys, time
from osgeo import gdal
gdal.UseExceptions()
drivers = {"allowed_drivers": sys.argv[2].split(",")} if sys.argv[2] else {}
try:
    dataset = gdal.OpenEx(sys.argv[1], gdal.OF_RASTER, **drivers)
except RuntimeError as error:
    print(json.dumps({"error": str(error)}))
    sys.exit()
first = [dataset.GetRasterBand(b).ReadRaster(0, 0, 8, 1).hex() for b in range(1, dataset.RasterCount + 1)]
print(json.dumps({"driver": dataset.GetDriver().ShortName, "stored": dataset.GetMetadataItem("STORED"),
                  "first pixels": first}), flush=True)
while len(sys.argv) > 3:
    time.sleep(1)
"""


def open_in_child(path, environment=None, drivers="", limit_file_size=None):
    """What a child process shows of PATH (see OPENER), with ENVIRONMENT added to its own and its files limited
    to LIMIT_FILE_SIZE bytes when given (a disk full for everything the child writes)."""

    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_size, resource.RLIM_INFINITY))

    child = subprocess.run([sys.executable, "-c", OPENER, path, drivers], capture_output=True, text=True,
                           env=dict(os.environ, **(environment or {})), timeout=CHILD_TIMEOUT,
                           preexec_fn=limit if limit_file_size is not None else None)
    if child.returncode != 0:
        raise AssertionError("the child failed: " + child.stderr)
    return json.loads(child.stdout)


def without_plugin():
    return {"GDAL_SKIP": "GeoSPOT"}


def staging_under(parent):
    return {"CPL_TMPDIR": parent}


def mkdir_refusal(parent):
    """The system's reason for refusing a new folder under PARENT; None when it makes one."""
    probe = os.path.join(parent, "probe")
    try:
        os.mkdir(probe)
    except OSError as error:
        return os.strerror(error.errno)
    os.rmdir(probe)
    return None


def write_stored_value(path):
    """An .aux.xml as GDAL's PAM writes one, with the dataset's metadata item STORED."""
    with open(path, "w", encoding="ascii") as text:
        text.write('<PAMDataset><Metadata><MDI key="STORED">beside</MDI></Metadata></PAMDataset>\n')


class PamFileNature(TemporaryFolder):
    """GDAL's PAM reads IMAGE.bil.aux.xml only when it is a regular file, as for GDAL's own reader."""

    def test_an_aux_xml_that_is_no_regular_file_is_skipped_and_a_regular_one_read(self):
        cases = [
            ("FIFO", os.mkfifo),
            ("link to a device", lambda path: os.symlink("/dev/zero", path)),
            ("regular file", write_stored_value),
        ]
        for kind, make in cases:
            with self.subTest(kind):
                folder = os.path.join(self.folder, kind.replace(" ", "-"))
                os.mkdir(folder)
                for name in ("relief.bil", "relief.hdr", "relief.clr"):
                    shutil.copyfile(os.path.join(SAMPLES, name), os.path.join(folder, name))
                image = os.path.join(folder, "relief.bil")
                make(image + ".aux.xml")
                shown = open_in_child(image)
                self.assertEqual(shown["driver"], "GeoSPOT")
                self.assertEqual(shown["stored"], open_in_child(image, without_plugin())["stored"])
                self.assertEqual(shown["stored"], "beside" if kind == "regular file" else None)


class VirtualImages(TemporaryFolder):
    """Images in a zip archive, their side files staged under CPL_TMPDIR naming a folder of the test's own."""

    def setUp(self):
        super().setUp()
        self.staging = os.path.join(self.folder, "staging")
        os.mkdir(self.staging)
        archive = os.path.join(self.folder, "tiles.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as packed:
            for name in ("scene.bil", "scene.hdr", "relief.bil", "relief.hdr", "relief.clr"):
                packed.write(os.path.join(SAMPLES, name), name)
        self.scene = "/vsizip/" + archive + "/scene.bil"
        self.relief = "/vsizip/" + archive + "/relief.bil"


class StagingLifetime(VirtualImages):
    def test_a_process_killed_while_its_dataset_is_open_leaves_nothing_staged(self):
        child = subprocess.Popen([sys.executable, "-c", OPENER, self.relief, "", "hold"], stdout=subprocess.PIPE,
                                 text=True, env=dict(os.environ, **staging_under(self.staging)))
        try:
            shown = json.loads(child.stdout.readline())
            self.assertEqual(shown["driver"], "GeoSPOT")
            self.assertEqual(os.listdir(self.staging), [], "copies kept while the dataset is open")
        finally:
            child.send_signal(signal.SIGKILL)
            child.wait(CHILD_TIMEOUT)
            child.stdout.close()
        self.assertEqual(os.listdir(self.staging), [])


class StagingFaults(VirtualImages):
    """A temporary folder that cannot take the copies is an error naming the folder and the system's reason:
    GDAL's own reader, tried next, would show the scene's bands in stored order, BAND_RGB 321 ignored."""

    def test_a_folder_that_cannot_take_the_copies_is_an_error_not_a_swapped_image(self):
        plain_file = os.path.join(self.folder, "plain")
        open(plain_file, "w", encoding="ascii").close()
        read_only = os.path.join(self.folder, "read-only")
        os.mkdir(read_only, 0o500)
        # A mode of 0500 does not stop root: then /sys, a file system that refuses new folders to root too.
        if mkdir_refusal(read_only) is None:
            read_only = "/sys"
        cases = [  # name, CPL_TMPDIR, the folder the message names when not CPL_TMPDIR, a file size limit
            ("missing folder", os.path.join(self.folder, "missing"), None, None),
            ("regular file", plain_file, None, None),
            ("read-only folder", read_only, None, None),
            ("full folder", self.staging, os.path.join(self.staging, "geospot-"), 4),
        ]
        for name, parent, named, limit in cases:
            with self.subTest(name):
                reason = os.strerror(errno.EFBIG) if limit is not None else mkdir_refusal(parent)
                self.assertIsNotNone(reason, parent + " takes a new folder")
                for drivers in ("", "GeoSPOT"):
                    shown = open_in_child(self.scene, staging_under(parent), drivers, limit)
                    self.assertIn("error", shown, shown)
                    self.assertTrue(shown["error"].startswith("GeoSPOT: cannot open " + self.scene), shown)
                    self.assertIn(" under " + (named or parent + " "), shown["error"])
                    self.assertTrue(shown["error"].endswith(": " + reason), shown)
        # The full folder's failed copy and its folder are removed.
        self.assertEqual(os.listdir(self.staging), [])

    def test_an_image_on_disk_needs_no_staging(self):
        scene = os.path.join(SAMPLES, "scene.bil")
        shown = open_in_child(scene, staging_under(os.path.join(self.folder, "missing")))
        self.assertEqual(shown["driver"], "GeoSPOT")
        self.assertEqual(shown, open_in_child(scene))
