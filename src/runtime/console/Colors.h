#pragma once

// The ANSI sequences the program writes, whatever the terminal supports.
namespace tolva::color {

inline constexpr const char* kYellow = "\x1b[33m";
inline constexpr const char* kCyan = "\x1b[36m";
inline constexpr const char* kRed = "\x1b[31m";
inline constexpr const char* kGreen = "\x1b[32m";
inline constexpr const char* kBold = "\x1b[1m";
inline constexpr const char* kBoldOff = "\x1b[22m";
inline constexpr const char* kReset = "\x1b[0m";

}  // namespace tolva::color
