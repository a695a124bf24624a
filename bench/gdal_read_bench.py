"""Times Python ReadAsArray of whole images through the GeoSPOT driver and through GDAL's EHdr driver, in turn.

Usage: gdal_read_bench.py REPETITIONS IMAGE...   (GDAL_DRIVER_PATH names the plug-in's folder)
For each image: checks that both drivers give the same pixels, then reads the whole image with each driver in
turn, REPETITIONS times (A B A B ...), each time in a newly opened dataset, and prints the best time of each and
the ratio of the driver's best to EHdr's.
"""
import os
import sys
import time

import numpy
from osgeo import gdal

DRIVERS = ("GeoSPOT", "EHdr")


def open_with(path, driver):
    dataset = gdal.OpenEx(path, gdal.OF_RASTER, allowed_drivers=[driver])
    if dataset is None or dataset.GetDriver().ShortName != driver:
        sys.exit(f"{path}: not opened by {driver}")
    return dataset


def timed_read(path, driver):
    dataset = open_with(path, driver)
    start = time.perf_counter()
    pixels = dataset.ReadAsArray()
    elapsed = time.perf_counter() - start
    return elapsed, pixels


def main():
    gdal.UseExceptions()
    repetitions = int(sys.argv[1])
    for path in sys.argv[2:]:
        _, ours = timed_read(path, "GeoSPOT")
        _, theirs = timed_read(path, "EHdr")
        if ours.shape != theirs.shape or not numpy.array_equal(ours, theirs):
            sys.exit(f"{path}: the drivers read different pixels")
        del ours, theirs
        best = {driver: float("inf") for driver in DRIVERS}
        for _ in range(repetitions):
            for driver in DRIVERS:
                elapsed, pixels = timed_read(path, driver)
                del pixels
                best[driver] = min(best[driver], elapsed)
        print(f"ReadAsArray {os.path.basename(path)}: GeoSPOT {best['GeoSPOT']:.3f} s, EHdr {best['EHdr']:.3f} s, "
              f"ratio {best['GeoSPOT'] / best['EHdr']:.2f}")


if __name__ == "__main__":
    main()
