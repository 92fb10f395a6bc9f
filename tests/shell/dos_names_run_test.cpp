// Menu entries whose file names DOS cuts or completes, run through the whole shell on disks whose
// host names are long: each shows the same picture as an entry naming the file's plain 8.3 name.

#include <gtest/gtest.h>

#include <string>

#include "host/common/front_end.h"
#include "shell/menu_screen.h"
#include "support/menu_machine.h"
#include "support/run_script.h"

namespace {

using support::BackgroundFile;

struct EntryCase {
  const char* name;
  char kind;
  const char* fileName;  // as menu.dat writes it
  const char* hostName;  // the picture's name on the disk
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

std::uint8_t PictureColour(int x, int line) { return std::uint8_t((x * 7 + line) & 0xFF); }

// The screen while the entry's picture shows, and the run's exit code.
support::ScriptRun ShowEntry(char kind, const std::string& fileName, const std::string& hostName) {
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 768; ++i) palette[i] = std::uint8_t(i / 3);
  support::MountTestDisk(
      {{"menu.dat", fixtures::MenuFile({{kind, fileName, "Bild"}, {'x', "", "Ende"}})},
       {"bestmenu.pcx", BackgroundFile()},
       {hostName,
        fixtures::MakePcxFile(fixtures::Linear256Picture(320, 200, PictureColour, palette))}});
  host::RunOptions options;
  options.timeLimitSeconds = 5;
  return support::RunScript(options,
                            "wait 300ms\nkey Enter\nwait 1s\nshot picture.png\nkey Esc\nwait "
                            "500ms\nkey Down\nkey Enter\n",
                            shell::RunShell);
}

class DosNamesRun : public testing::TestWithParam<EntryCase> {};

TEST_P(DosNamesRun, ShowsThePictureDosOpens) {
  const EntryCase& c = GetParam();
  const support::ScriptRun reference = ShowEntry(c.kind, "BILD.PCX", "BILD.PCX");
  const support::ScriptRun run = ShowEntry(c.kind, c.fileName, c.hostName);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_NE(run.Shot("picture.png"), nullptr);
  ASSERT_NE(reference.Shot("picture.png"), nullptr);
  EXPECT_EQ(run.Shot("picture.png")->pixels, reference.Shot("picture.png")->pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosNamesRun,
    testing::Values(EntryCase{"NameCutToEight", 'p', "TITELBILD", "Titelbild.pcx"},
                    EntryCase{"TrailingDot", 'p', "BILD.", "Bild"},
                    EntryCase{"ExtensionCutToThree", 'q', "BILD.PCXX", "bild.pcx"},
                    EntryCase{"MixedCaseLongHostName", 'q', "Titelbil.pCx", "TITELBILD.PCX"},
                    EntryCase{"HostNameWithBlanks", 'p', "MEINBILD", "Mein Bild.pcx"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
