#pragma once
// `diskmag convert-text IN OUT [--force]`: a text file saved as UTF-8 or Windows-1252 (Latin-1)
// made into code page 437 with CR LF, as menu.dat, artikel.dat and the text files must be. Every
// character code page 437 lacks is reported with its line and column and the fallback written
// for it. A source that seems to be code page 437 already is refused. OUT is written as a new
// file, or with --force replaces what is there atomically (OUT may be IN). Exit status 0, or 1
// with a message.

#include <filesystem>

namespace app {

int RunConvertTextCommand(const std::filesystem::path& input, const std::filesystem::path& output,
                          bool force);

}  // namespace app
