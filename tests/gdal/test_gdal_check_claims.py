"""What kaspot check says GDAL makes of a file, shown on the GDAL here: GDAL's own reader of this header family
(EHdr) and GDAL's other drivers, with the plug-in left out, on the same small files kaspot check's own tests
give their findings for.

GDAL_DRIVER_PATH names the folder of gdal_GeoSPOT.so."""

import os
import unittest

from osgeo import gdal

from geospot_files import TemporaryFolder

gdal.UseExceptions()

HEADER = "NCOLS 4\nNROWS 3\n"


def every_driver_but_ours():
    gdal.AllRegister()
    names = [gdal.GetDriver(i).ShortName for i in range(gdal.GetDriverCount())]
    return [name for name in names if name != "GeoSPOT"]


def colour_lines(values):
    return "".join(f"{value} {value} 0 0\n" for value in values)


class GdalAloneTakesWhatCheckSays(TemporaryFolder):
    def write(self, header=HEADER, data=bytes(range(12)), side_files=None, name="img"):
        path = os.path.join(self.folder, name + ".bil")
        with open(path, "wb") as image:
            image.write(data)
        files = {name + ".hdr": header} if header is not None else {}
        files.update(side_files or {})
        for file_name, text in files.items():
            with open(os.path.join(self.folder, file_name), "w", encoding="ascii") as side:
                side.write(text)
        return path

    def ehdr(self, path):
        # A band of a dataset that has gone is no band: the test keeps each dataset while it runs.
        dataset = gdal.OpenEx(path, gdal.OF_RASTER, allowed_drivers=["EHdr"])
        self.addCleanup(lambda: dataset)
        return dataset

    def test_first_bytes_of_another_format_are_taken_by_its_driver(self):
        others = every_driver_but_ours()
        cases = [(b"\xff\xd8\xff", "JPEG"), (b"\x89PNG\r\n\x1a\n", "PNG"), (b"GIF89a", "GIF"),
                 (b"P6 4 3 255\n", "PNM"), (b"", "EHdr")]
        for signature, driver in cases:
            with self.subTest(driver=driver):
                path = self.write(data=signature + bytes(12 - len(signature)), name=driver.lower())
                self.assertEqual(gdal.IdentifyDriverEx(path, allowed_drivers=others).ShortName, driver)

    def test_a_short_colour_file_gives_a_table_of_the_values_named(self):
        table = self.ehdr(self.write(side_files={"img.clr": colour_lines(range(16))})).GetRasterBand(1)
        self.assertEqual(table.GetColorTable().GetCount(), 16)

    def test_a_descending_colour_file_is_read_by_its_values(self):
        dataset = self.ehdr(self.write(side_files={"img.clr": colour_lines(range(255, -1, -1))}))
        colours = dataset.GetRasterBand(1).GetColorTable()
        self.assertEqual(colours.GetCount(), 256)
        # The module's entry 0 is the first line, (255, 255, 0); GDAL's reader's is the line naming 0.
        self.assertEqual(colours.GetColorEntry(0), (0, 0, 0, 255))

    def test_a_colour_line_names_the_entry_atoi_makes_of_its_first_word(self):
        for first, entry in (("x", 0), ("4294967299", 3), ("+2", 2)):
            with self.subTest(first=first):
                name = f"img{entry}"
                lines = f"{first} 9 9 9\n" + colour_lines([5])
                dataset = self.ehdr(self.write(side_files={name + ".clr": lines}, name=name))
                colours = dataset.GetRasterBand(1).GetColorTable()
                self.assertEqual(colours.GetCount(), 6)
                self.assertEqual(colours.GetColorEntry(entry), (9, 9, 9, 255))

    def test_a_misspelled_key_is_not_read(self):
        self.assertIsNone(self.ehdr(self.write(HEADER + "NODATA_VAL 7\n")).GetRasterBand(1).GetNoDataValue())
        self.assertEqual(self.ehdr(self.write(HEADER + "NODATA_VALUE 7\n")).GetRasterBand(1).GetNoDataValue(), 7)

    def test_a_repeated_key_takes_its_last_line(self):
        self.assertEqual(self.ehdr(self.write(HEADER + "NODATA 0\nNODATA 5\n")).GetRasterBand(1).GetNoDataValue(), 5)

    def test_the_stated_range_stands_against_the_samples(self):
        band = self.ehdr(self.write(side_files={"img.stx": "1 2 9 5.5 3.4\n"})).GetRasterBand(1)
        self.assertEqual((band.GetMinimum(), band.GetMaximum()), (2, 9))

    def test_a_header_in_another_letter_case_is_missed_without_a_listing(self):
        path = self.write(header=None, side_files={"img.HDR": HEADER})
        self.assertEqual(self.ehdr(path).GetDriver().ShortName, "EHdr")
        gdal.SetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "YES")
        try:
            with self.assertRaises(RuntimeError):
                self.ehdr(path)
        finally:
            gdal.SetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", None)


if __name__ == "__main__":
    unittest.main()
