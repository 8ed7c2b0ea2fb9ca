#pragma once

// Work on many files shared by a few threads: making or reading many small files is mostly
// waiting on the file system, which serves several folders at once.

#include <cstddef>
#include <functional>

// Runs Work(Index) once for every Index below Count, on this thread and up to MaxThreads - 1
// more (never more than the machine has cores, nor than Count), and returns when all have ended.
// The first exception thrown stops the handing out of further indices and is thrown here.
void ForEachOnThreads(std::size_t Count, unsigned MaxThreads,
                      const std::function<void(std::size_t Index)>& Work);
