// navigate.ini: the three settings of the engine that the options program
// writes and the engine reads, in section "SETTINGS" of a profile file beside
// the program file. One place for the names and defaults of every reader and
// writer.
#pragma once

namespace navigate_settings {

inline constexpr char kFileName[] = "navigate.ini";
inline constexpr char kSection[] = "SETTINGS";

// Navigation mode: 1 in the visible browser, 0 invisible fetching.
inline constexpr char kVisible[] = "VISIBLE";
inline constexpr int kVisibleDefault = 1;

// The most pages a run may step through: written 1 to 100.
inline constexpr char kMaxPages[] = "MAXPAGES";
inline constexpr int kMaxPagesDefault = 100;
inline constexpr int kMaxPagesLimit = 100;

// Seconds to wait on each page before it is read: written 0 to 1000.
inline constexpr char kHoldTime[] = "HOLDTIME";
inline constexpr int kHoldTimeDefault = 0;
inline constexpr int kHoldTimeLimit = 1000;

}  // namespace navigate_settings
