#pragma once
// `morvathelin plot`: the picture of menu choice 4 after a given number of values, as a PNG.

#include "batch/batch.h"
#include "batch/batch_arguments.h"

#include "files/files.h"

namespace morv {

// --keys KEYFILE --section 1|2|3 --values V [--fit] [--overwrite] OUTPUT.png. Draws V values (a
// whole number of 1 or more) of d1, d2 or d3 from the warmed-up generator as the view draws them
// on entering the section, puts the view's count line on the picture, and writes the 640 x 350
// picture in the colour display's colours as a PNG. With --fit the window's top is fitted to the
// tallest column, counted without the view's 16-bit cap, and a second caption line tells its
// height. OUTPUT "-" is standard output (host.out), refused when that is a terminal; a named
// file is replaced only once the whole picture is written. Values that have no count, and so no
// mark, and columns cut at the top of the view's scale are reported as warnings on host.err.
// Throws UsageError for bad arguments, and Failure naming the key file or the output for keys
// that cannot be loaded or stepped and an output that cannot be written. Returns 0.
int RunPlotSubcommand(const BatchArguments& arguments, BatchHost& host);

}  // namespace morv
