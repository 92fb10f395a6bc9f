#pragma once
// A disk for the soak when the build has no demo disk: entries of every kind (more than a page
// of them, so the list scrolls), a menu background with its buttons, two articles, a text file,
// pictures for the full-screen display, the PCX viewer and the ILBM viewer, and two modules. All
// made in code by the tests' fixture builders and the authoring library.

#include "support/test_machine.h"

namespace soak {

support::DiskFiles FixtureDisk();

}  // namespace soak
