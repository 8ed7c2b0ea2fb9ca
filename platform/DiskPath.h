#pragma once

#include <string>
#include <string_view>

// Item paths and the keys of the check results keep the backslash as their separator, exactly as
// the data files store them. Only at the moment a file is touched is such a path turned into one
// the file system understands.
std::string DiskPath(std::string_view FullPath);

// True when a regular file (or a link to one) is at Path; false for folders, dangling links and
// nothing at all. Path is a disk path (see DiskPath).
bool FileExists(const std::string& Path);

// FullPath (see DiskPath) with its links, "." and ".." resolved: the one name of a folder that
// many names may lead to. FullPath as DiskPath gives it when it cannot be resolved (a missing
// folder has no other name to find).
std::string RealDiskPath(std::string_view FullPath);

// The text the system gives for an error number, for the tail of the file error messages.
std::string SysErrorMessage(int ErrorCode);
