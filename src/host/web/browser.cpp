#include "host/web/browser.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, JsPresentFrame, (const std::uint8_t* rgba, int width, int height), {
  diskmagPage.presentFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, JsPlaySamples, (double startSample, const std::uint8_t* samples, int count), {
  diskmagPage.playSamples(startSample, HEAPU8.subarray(samples, samples + count));
});
EM_JS(void, JsKeepShot, (const char* name, const std::uint8_t* rgba, int width, int height), {
  diskmagPage.keepShot(UTF8ToString(name), HEAPU8.slice(rgba, rgba + width * height * 4), width,
                       height);
});
EM_JS(void, JsScriptFinished, (), { diskmagPage.scriptFinished(); });
EM_JS(void, JsProgramEnded, (int exitCode, const char* output), {
  diskmagPage.programEnded(exitCode, UTF8ToString(output));
});
EM_JS(int, JsPageHidden, (), { return document.hidden ? 1 : 0; });
EM_ASYNC_JS(void, JsSleepOrInput, (double ms), {
  await new Promise((resolve) => diskmagPage.sleepOrInput(ms, resolve));
});
// clang-format on

namespace host::web {
namespace {

std::vector<std::uint8_t> rgbaBuffer;

}  // namespace

void ToRgba(const platform::Frame& frame, std::vector<std::uint8_t>& rgba) {
  rgba.resize(frame.pixels.size() * 4);
  std::uint8_t* out = rgba.data();
  for (const std::uint32_t pixel : frame.pixels) {
    *out++ = std::uint8_t(pixel >> 16);
    *out++ = std::uint8_t(pixel >> 8);
    *out++ = std::uint8_t(pixel);
    *out++ = 0xFF;
  }
}

void PresentFrame(const platform::Frame& frame) {
  ToRgba(frame, rgbaBuffer);
  JsPresentFrame(rgbaBuffer.data(), frame.width, frame.height);
}

void PlaySamples(std::uint64_t startSample, const std::uint8_t* samples, std::size_t count) {
  JsPlaySamples(double(startSample), samples, int(count));
}

void KeepShot(const std::string& name, const platform::IndexedFrame& frame) {
  ToRgba(platform::RgbFrame(frame), rgbaBuffer);
  JsKeepShot(name.c_str(), rgbaBuffer.data(), frame.width, frame.height);
}

void ScriptFinished() { JsScriptFinished(); }
void ProgramEnded(int exitCode, const std::string& output) {
  JsProgramEnded(exitCode, output.c_str());
}
bool PageHidden() { return JsPageHidden() != 0; }
void SleepOrInput(double ms) { JsSleepOrInput(ms); }
double PageNowMs() { return emscripten_get_now(); }

}  // namespace host::web
