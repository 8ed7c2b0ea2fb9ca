#pragma once

#include <string>

// The desktop's name for the program: its desktop entry is "<AppId>.desktop", its metainfo
// "<AppId>.metainfo.xml". The install rules use the same name.
inline constexpr const char* AppId = "org.example.Mosswick";

// The folder of the running executable, without a trailing slash; the data files live beside
// the program. Empty when the kernel does not tell (no /proc).
std::string ExeFolder();

// $XDG_STATE_HOME/mosswick, or ~/.local/state/mosswick when XDG_STATE_HOME is not set or not
// absolute. Empty when there is no home either. Not created here.
std::string UserStateFolder();

// Where the data files go for a program in Folder: beside it when it is a portable copy (a
// folder the user can write that is no installed prefix's bin/), otherwise the user's state
// folder, created with mode 0700 (its missing parents too) so no other user reads the files.
// An installed copy is told by its desktop entry in <prefix>/share/applications: a root who
// runs the program from /usr/bin must not write into /usr/bin.
std::string DataFolderFor(const std::string& Folder);

// Where the data files of a run on Folder go when Folder is not the usual Favorites folder: a
// folder of their own, "folders/<hash>" in UserStateFolder(), named by the SHA-256 of Folder's
// real path (RealDiskPath) in hex, so that every name leading to one folder finds its files and no
// two folders share them. Made with mode 0700, its missing parents too; relative to the working
// folder when there is no home to find the state folder in.
std::string OwnDataFolderOf(const std::string& Folder);

// DataFolderFor(ExeFolder()).
std::string DataFolder();
