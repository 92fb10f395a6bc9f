// Writes the facts of the front-end kit that the web page's script needs (the host key actions'
// numbers, the volume step, the card output's stand-in filter) as a JavaScript file, at build
// time, so that page.js never copies them by hand.
//
// Usage: make_page_kit OUT.js

#include <cstdio>
#include <string>

#include "host/common/card_output.h"
#include "host/common/host_keys.h"

namespace {

std::string PageKit() {
  std::string text =
      "// Made by make_page_kit from the C++ kit (src/host/common) at build time: do not edit.\n"
      "const diskmagKit = Object.freeze({\n  keyActions: Object.freeze({";
  for (std::size_t i = 0; i < host::kKeyActionNames.size(); ++i)
    text +=
        (i == 0 ? " " : ", ") + std::string(host::kKeyActionNames[i]) + ": " + std::to_string(i);
  text += " }),\n";
  text += "  volumeStep: " + std::to_string(host::kVolumeStepPercent) + " / 100,\n";
  char filter[96];
  std::snprintf(filter, sizeof filter, "  cardFilterHz: %g,\n  cardFilterResonance: %g,\n",
                host::kPageFilterHz, host::kPageFilterResonance);
  text += filter;
  return text + "});\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_page_kit OUT.js\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  const std::string text = PageKit();
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "make_page_kit: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
