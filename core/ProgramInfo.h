#pragma once

// What the program says of itself: its version (the four numbers of the project version,
// compiled in) and its page on the maker's site.

inline constexpr const char* ProgramVersion = MOSSWICK_VERSION;
inline constexpr const char* ProgramPage = "https://www.example.org/software/freeware.shtml";
