#pragma once
// Whether a PCX picture suits the entry that shows it: the screen its viewer chooses (the
// full-screen display by the header's fields, the PCX viewer by its colours), what of the picture
// the reader sees there (cut on the right or below, or small in the top-left corner with the rest
// black), and the `convert` command that makes one that fits.

#include <optional>
#include <string>
#include <vector>

#include "pictures/picture_probe.h"

namespace app {

// `kind`: 'p' (full-screen display) or 'q' (PCX viewer); `name` the file's name on the disk.
std::vector<std::string> PictureFitProblems(char kind, const pictures::PictureSample& file,
                                            const std::string& name);

}  // namespace app
