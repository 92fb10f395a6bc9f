#pragma once
// `diskmag convert --menu-template OUT.png`: the menu screen's layout as a picture to paint a
// background by. The area above the buttons is left for the picture; the six button outlines,
// the list area with titles and the highlight bar in the slots' colours, and labels, are drawn
// where the menu screen puts them (shell/menu_layout.h). It is a guide, not part of a disk.

#include <filesystem>

namespace app {

// Exit status 0, or 1 with a message (OUT in the way without `force`, or not writable).
int WriteMenuTemplate(const std::filesystem::path& output, bool force);

}  // namespace app
