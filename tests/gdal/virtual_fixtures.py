"""GeoSPOT images for the tests over GDAL's virtual paths, and what the driver shows of an image at any path, in a
form that compares the same image on disk and in an archive, on a web server or in object storage."""

import hashlib
import os
import shutil
import tarfile
import zipfile

from osgeo import gdal

from geospot_files import UTM_33N_PRJ, color_file, is_ours, layout_header, open_ours, write_image

# The longest side file the module reads.
SIDE_FILE_LIMIT = 1 << 20


def ramp(count, step=1):
    return [(i * step) & 0xFF for i in range(count)]


def write_fixtures(folder, samples):
    """Writes the images every container holds into FOLDER; answers their names (the .bil files'), among them
    those only a folder listing finds (side files whose names differ from the image's in more than the
    extension's letter case)."""
    os.makedirs(folder, exist_ok=True)
    for name in ("relief.bil", "relief.hdr", "relief.clr", "scene.bil", "scene.hdr"):
        shutil.copyfile(os.path.join(samples, name), os.path.join(folder, name))
    # The samples with a spatial reference beside the relief, read from where the image is.
    with open(os.path.join(folder, "relief.prj"), "w", encoding="ascii") as text:
        text.write(UTM_33N_PRJ)
    stored = ramp(5 * 2 * 4, 7)
    write_image(folder, "padded", layout_header(5, 2, "BANDROWBYTES 8", "TOTALROWBYTES 8", "SKIPBYTES 8",
                                                "ULXMAP 100.5", "ULYMAP 200.5", "XDIM 1", "YDIM 1"),
                [9] * 8 + stored[:16])
    # Without georeferencing keys: the world file gives the transform.
    write_image(folder, "world", layout_header(4, 3), ramp(12, 3), {".blw": "2\n0\n0\n-2\n1000\n2000\n"})
    write_image(folder, "signed", layout_header(3, 2, "NBITS 16", "BYTEORDER I", "NODATA -9999"),
                [0x10, 0xD8, 0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x80, 0x34, 0x12])
    write_image(folder, "nibbles", layout_header(4, 2, "NBITS 4"), [0x12, 0x34, 0xAB, 0xCD])
    # Extensions in capitals: found by a listing and, without one, by asking for the name so written.
    with open(os.path.join(folder, "capitals.HDR"), "w", encoding="ascii") as text:
        text.write("\n".join(layout_header(3, 1)) + "\n")
    with open(os.path.join(folder, "capitals.bil"), "wb") as image:
        image.write(bytes([0, 1, 2]))
    with open(os.path.join(folder, "capitals.PAL"), "w", encoding="ascii") as text:
        text.write(color_file([(10, 20, 30), (40, 50, 60), (70, 80, 90)] + [(0, 0, 0)] * 253))
    # A colour table longer than the module reads: refused by the module as on disk, not replaced by the .pal.
    oversized = color_file([(1, 2, 3)] * 256) + "!" * SIDE_FILE_LIMIT + "\n"
    write_image(folder, "oversized", layout_header(2, 1), [0, 1],
                {".clr": oversized, ".pal": color_file([(200, 100, 50)] * 256)})
    # Recognised, but not to be shown: two bands.
    write_image(folder, "twobands", layout_header(2, 1, "NBANDS 2"), [1, 2, 3, 4])
    # Not the module's: shorter than its header says, and one without a header.
    write_image(folder, "short", layout_header(4, 4), [1] * 10)
    with open(os.path.join(folder, "headerless.bil"), "wb") as image:
        image.write(bytes(16))
    listed_only = write_listed_only_fixture(folder)
    names = ["relief.bil", "scene.bil", "padded.bil", "world.bil", "signed.bil", "nibbles.bil", "capitals.bil",
             "oversized.bil", "twobands.bil", "short.bil", "headerless.bil"]
    return names, listed_only


def write_listed_only_fixture(folder):
    """A header whose whole name is in capitals beside a mixed-case image: found by a listing only."""
    with open(os.path.join(folder, "MIXED.HDR"), "w", encoding="ascii") as text:
        text.write("\n".join(layout_header(2, 2)) + "\n")
    with open(os.path.join(folder, "Mixed.bil"), "wb") as image:
        image.write(bytes([5, 6, 7, 8]))
    return ["Mixed.bil"]


def pack_zip(folder, archive, compression, under="tiles"):
    with zipfile.ZipFile(archive, "w", compression) as packed:
        for name in sorted(os.listdir(folder)):
            packed.write(os.path.join(folder, name), under + "/" + name)
    return archive


def pack_tar(folder, archive, mode, under="tiles"):
    with tarfile.open(archive, mode) as packed:
        for name in sorted(os.listdir(folder)):
            packed.add(os.path.join(folder, name), under + "/" + name)
    return archive


def copy_to_vsimem(folder, prefix):
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as source:
            gdal.FileFromMemBuffer(prefix + "/" + name, source.read())


def colour_summary(table):
    """A colour table's count, first entries and a digest of all its entries; None for no table."""
    if table is None:
        return None
    entries = tuple(table.GetColorEntry(i) for i in range(table.GetCount()))
    return (len(entries), entries[:4], hashlib.sha256(repr(entries).encode()).hexdigest())


def describe(dataset):
    """What the driver shows: sizes, types, pixels (as a digest), colours, no-data values, georeferencing,
    metadata and the files it lists."""
    bands = [dataset.GetRasterBand(b) for b in range(1, dataset.RasterCount + 1)]
    digest = hashlib.sha256()
    for band in bands:
        digest.update(band.ReadRaster())
    tables = [band.GetColorTable() for band in bands]
    srs = dataset.GetSpatialRef()
    return {
        "driver": dataset.GetDriver().ShortName,
        "size": (dataset.RasterXSize, dataset.RasterYSize, dataset.RasterCount),
        "types": [gdal.GetDataTypeName(band.DataType) for band in bands],
        "interpretations": [band.GetColorInterpretation() for band in bands],
        "pixels": digest.hexdigest(),
        "colours": [colour_summary(table) for table in tables],
        "no-data": [band.GetNoDataValue() for band in bands],
        "structure": [band.GetMetadata("IMAGE_STRUCTURE") for band in bands],
        "geotransform": dataset.GetGeoTransform(can_return_null=True),
        "srs": None if srs is None else srs.ExportToWkt(),
        "metadata": dataset.GetMetadata(),
        # The side files by name, for a copy or a rename to take along, wherever the image is.
        "files": [path.replace("\\", "/").rsplit("/", 1)[-1] for path in dataset.GetFileList()],
    }


def outcome(path, folder):
    """("opened", description), ("refused", GDAL's message with FOLDER, the image's folder, written as
    <folder>) or ("declined",) when the driver does not take the file as its own."""
    try:
        dataset = open_ours(path)
    except RuntimeError as error:
        message = str(error)
        if not is_ours(message):
            return ("declined",)
        return ("refused", message.replace(folder, "<folder>"))
    try:
        return ("opened", describe(dataset))
    finally:
        dataset = None
