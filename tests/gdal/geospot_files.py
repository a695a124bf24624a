"""Small GeoSPOT images written for the driver's tests: a header, the image bytes and optional side files."""

import os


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
