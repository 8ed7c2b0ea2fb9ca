#pragma once

#include <stdexcept>
#include <string>

// The program's error classes. Each carries the text the user will read; handlers let them
// travel to the event-loop boundary, which shows them (general error display).
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Index errors of the tree: "List index out of bounds (%d)", "Invalid index".
class ETreeViewError : public Exception {
public:
    using Exception::Exception;
};

// "Unable to insert an item".
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// Reading the data files: "Stream read error", "Invalid property value".
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// "Stream write error".
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot create file "%s". %s".
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot open file "%s". %s".
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot assign a %s to a %s".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Profile (INI) files: "Unable to write to %s".
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// The text of the exception being handled (call it inside a catch block): the exception's own
// text, or "Unknown error" for one that carries none.
std::string CurrentExceptionText();
