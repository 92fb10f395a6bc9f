#pragma once
// The probes of the two PCX readers: the full-screen display (kind p entries and the menu
// background) and the PCX viewer (kind q).

#include "pictures/picture_probe.h"

namespace pictures {

PictureProbe ProbeFullScreenPcx(const PictureSample& file);
// The menu background: a full-screen picture that must also be 640×480 in 16 colours.
PictureProbe ProbeMenuBackground(const PictureSample& file);
PictureProbe ProbePcxViewer(const PictureSample& file);

}  // namespace pictures
