#pragma once

#include <string>

// Opens an address (web page, mail address, file address or an absolute file path) with the
// user's default program for it. It goes to the desktop's opener, never through a shell, so
// nothing in the address is run as a command. An address that cannot be opened is ignored:
// false says so, and callers are free not to look.
bool OpenAddress(const std::string& Address);
