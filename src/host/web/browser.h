#pragma once
// The calls from the program's side to the page's script (page.js): everything the front end
// shows or plays in the browser goes through here.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/video.h"

namespace host::web {

// A frame as the canvas takes it: R, G, B, 255 per pixel.
void ToRgba(const platform::Frame& frame, std::vector<std::uint8_t>& rgba);

// Shows a frame (pointer and notes drawn in) on the page's canvas.
void PresentFrame(const platform::Frame& frame);
// Plays converter samples (unsigned 8-bit at 8,008 Hz) from `startSample` of the stream on.
void PlaySamples(std::uint64_t startSample, const std::uint8_t* samples, std::size_t count);
// Test mode: a script's "shot NAME" frame, kept by the page under its name.
void KeepShot(const std::string& name, const platform::IndexedFrame& frame);
// Test mode: the script handed to diskmagTest.run has run.
void ScriptFinished();
// The program on the disk stopped by itself with `exitCode`, leaving `output` (UTF-8: the
// console's last lines and the run-time error line), which the page shows with it.
void ProgramEnded(int exitCode, const std::string& output);
// The tab is hidden (the program pauses).
bool PageHidden();
// Yields to the browser for `ms` milliseconds, or until input arrives on the page.
void SleepOrInput(double ms);
// Milliseconds of the page's monotonic clock.
double PageNowMs();

}  // namespace host::web
