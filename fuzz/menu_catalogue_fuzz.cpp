// The menu catalogue reader on a fuzzed "menu.dat": every line becomes one entry with at most 12
// characters of file name and 60 of title, the links agree with the count, and the release
// gives back every block.

#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "shell/menu_catalogue.h"

namespace {

void ExpectWellFormedCatalogue() {
  const shell::MenuCatalogue& catalogue = shell::catalogue;
  std::uint32_t count = 0;
  const shell::MenuEntry* previous = nullptr;
  for (const shell::MenuEntry* entry = catalogue.head; entry != nullptr; entry = entry->next) {
    fuzz::Expect(entry->previous == previous);
    fuzz::Expect(entry->fileName.size() <= 12 && entry->title.size() <= 60);
    fuzz::Expect(shell::FindEntry(std::uint16_t(count)) == entry);
    previous = entry;
    ++count;
  }
  fuzz::Expect(count == catalogue.entryCount && catalogue.tail == previous);
  fuzz::Expect(shell::FindEntry(catalogue.entryCount) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartMachine({}, {{"menu.dat", fuzz::Bytes(data, data + size)}});
  shell::catalogue = {};
  const platform::HeapStats before = platform::GetHeapStats();
  if (fuzz::RunProgram(shell::ReadMenuCatalogue)) {
    ExpectWellFormedCatalogue();
    shell::ReleaseMenuCatalogue();
    fuzz::Expect(shell::catalogue.head == nullptr && shell::catalogue.entryCount == 0);
    fuzz::ExpectHeapAsBefore(before);
  }
  fuzz::ExpectNoHeapFaults();
  return 0;
}
