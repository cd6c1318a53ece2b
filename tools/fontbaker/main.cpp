// talvek-fontbake SOURCE FACEFOLDER DATADIR NAME: bakes the font source into
// DATADIR/NAME.sft with its page texture NAME0.dds and page material NAME0.mat.bin (NAME is
// the data path without extension, "Fonts/System"). Exit status 0 on success, 1 on a source
// or face error (the message names the file), 2 on a wrong command line.
#include <cstdio>

#include "tools/bakers/BakeSource.h"
#include "tools/fontbaker/FontBaker.h"

int main(int argc, char** argv) {
    using namespace Talvek::Bake;
    if (argc != 5) {
        std::fprintf(stderr, "usage: talvek-fontbake SOURCE FACEFOLDER DATADIR NAME\n");
        return 2;
    }
    BakeSource source;
    FontSettings settings;
    if (!source.Open(argv[1]) || !ReadFontSource(source, settings)) {
        return 1;
    }
    return BakeFont(settings, argv[2], argv[3], argv[4]) ? 0 : 1;
}
