#pragma once

#include <windows.h>

#include <filesystem>

// Pictures of the screen as a person sees it, for people to look at.
namespace thp::win32::testing {

// Saves the area of the screen (in physical pixels) as a PNG file.
bool saveScreenshot(const RECT& area, const std::filesystem::path& file);

}  // namespace thp::win32::testing
