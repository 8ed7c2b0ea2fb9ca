#pragma once

#include <QTemporaryDir>
#include <string>

namespace mosswick::test {

// A private folder that lives as long as the object; files and folders are made relative to it.
class TempFolder {
public:
    TempFolder();

    std::string path() const; // no trailing slash
    std::string pathOf(const std::string& relative) const;

    // Creates the file (and any missing parent folders) with the given bytes.
    std::string createFile(const std::string& relative, const std::string& bytes = {}) const;
    std::string createDir(const std::string& relative) const;
    std::string readFile(const std::string& relative) const;

private:
    QTemporaryDir dir_;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string readBytes(const std::string& path);

} // namespace mosswick::test
