// kaspot's usage texts and command-line helpers.
#include "cli/commands.h"
#include "cli/exit_codes.h"

namespace kaspot {

const char* const mainUsage =
    "Usage: kaspot COMMAND [OPTION]... ARGUMENT...\n"
    "Reads GeoSPOT images (.bil with .hdr, optional .clr or .pal) through the kaspotrd80 module.\n"
    "\n"
    "Commands:\n"
    "  info IMAGE...         print what the module says of each IMAGE (or of the images in a folder)\n"
    "  convert IMAGE OUTPUT  write IMAGE as PNG, TIFF, PPM or PGM, chosen by OUTPUT's extension\n"
    "  convert --to FORMAT IMAGE... FOLDER\n"
    "                        write every IMAGE (or every image in a folder) into FOLDER\n"
    "  convert --to FORMAT IMAGE -\n"
    "                        write IMAGE to standard output\n"
    "\n"
    "Options:\n"
    "      --help            print this help and exit\n"
    "      --version         print kaspot's version and exit\n"
    "\n"
    "Run 'kaspot COMMAND --help' for a command's options. The module is found by --module PATH, else the\n"
    "KASPOT_MODULE environment variable, else kaspotrd80.so beside kaspot, else in the installed library\n"
    "directory.\n";

const char* const infoUsage =
    "Usage: kaspot info [OPTION]... IMAGE...\n"
    "Prints the module's kinds and identity, whether IMAGE is recognised as a GeoSPOT image, and the reader's\n"
    "answer for every attribute: size, bits per sample, photometric kind, samples per pixel, resolutions and\n"
    "their unit, and a summary of the colour map.\n"
    "A folder stands for the .bil files directly inside it. Several images are described one after the other,\n"
    "each with an 'error:' line when it cannot be read; the exit code is then 0 when every image was\n"
    "described, 11 when some were not (each also named on standard error).\n"
    "\n"
    "Options:\n"
    "      --json            print one JSON object a line instead of text, one for each image (with \"error\"\n"
    "                        when it cannot be read)\n"
    "      --module PATH     load the module from PATH\n"
    "      --help            print this help and exit\n";

const char* const convertUsage =
    "Usage: kaspot convert [OPTION]... IMAGE OUTPUT\n"
    "  or:  kaspot convert --to FORMAT [OPTION]... IMAGE... FOLDER\n"
    "  or:  kaspot convert --to FORMAT [OPTION]... IMAGE -\n"
    "Writes IMAGE to OUTPUT in the format that OUTPUT's extension names:\n"
    "  .png          one band: palette PNG with the colour table; three bands: RGB\n"
    "  .tif, .tiff   one band: palette TIFF; three bands: RGB; with the resolution and its unit\n"
    "  .ppm          binary RGB; one band with the colour table applied\n"
    "  .pgm          binary grey, one-band images only: the stored sample values\n"
    "OUTPUT appears only once it is complete; it may not be IMAGE or one of its .hdr, .clr or .pal files.\n"
    "\n"
    "With --to, every IMAGE goes into the existing FOLDER as its base name with FORMAT's extension; a folder\n"
    "among the images stands for the .bil files directly inside it. Images are converted side by side; a\n"
    "failure is named on standard error and the others go on. An output that exists is kept unless\n"
    "--overwrite is given, and two images of one base name do not share an output: the first is converted.\n"
    "Exit code 0 when every image was converted, 11 when some were not.\n"
    "With --to and OUTPUT -, the one IMAGE goes to standard output as PNG, PPM or PGM (TIFF cannot).\n"
    "\n"
    "Options:\n"
    "      --to FORMAT       png, tif, tiff, ppm or pgm: the format of every output, and the extension\n"
    "      --overwrite       replace outputs that exist (the form IMAGE OUTPUT always replaces)\n"
    "      --jobs N          convert N images at once (1 to 32; the number of processors by default)\n"
    "      --module PATH     load the module from PATH\n"
    "      --no-progress     never show the progress bar (shown for large images when stderr is a terminal)\n"
    "      --uncompressed    write TIFF strips without compression (Deflate otherwise)\n"
    "      --level N         compression level of PNG and Deflate TIFF, 1 (fastest) to 9 (smallest);\n"
    "                        6 by default\n"
    "      --fast            the same as --level 1\n"
    "      --best            the same as --level 9\n"
    "      --threads N       compress each PNG or Deflate TIFF on N threads (1 to 256); by default the\n"
    "                        processors kaspot may use, shared among the images converted at once.\n"
    "                        The output is the same bytes whatever N is\n"
    "      --help            print this help and exit\n";

void usageError(const std::string& command, const std::string& problem) {
    std::string help = command.empty() ? "kaspot --help" : "kaspot " + command + " --help";
    throw HostError(exitUsage, problem + " (see '" + help + "')");
}

bool takeOption(const Arguments& arguments, std::size_t& at, const std::string& name, std::string* value,
                const std::string& command) {
    const std::string& argument = arguments[at];
    if (argument == name) {
        if (value == nullptr) {
            return true;
        }
        if (at + 1 >= arguments.size()) {
            usageError(command, "option " + name + " needs a value");
        }
        *value = arguments[++at];
        return true;
    }
    if (value != nullptr && argument.rfind(name + "=", 0) == 0) {
        *value = argument.substr(name.size() + 1);
        return true;
    }
    return false;
}

}  // namespace kaspot
