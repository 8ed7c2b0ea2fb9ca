#pragma once

// The program's start: one copy per user session, then the main window and the event loop.

inline constexpr const char* ApplicationTitle = "Mosswick";

// Name of the guard that every copy of the program in a user's session finds.
inline constexpr const char* InstanceGuardName = "tarnholtMosswickSoftware";

// Runs the program and returns its exit code (always 0: a refused start is no failure).
int RunMosswick(int argc, char** argv);
