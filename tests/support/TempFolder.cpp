/*
 * Names are turned into absolute paths by pathOf, which the create and read methods all go
 * through. QTemporaryDir removes the folder and what the test made in it when the object is
 * destroyed.
 */
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mosswick::test {

TempFolder::TempFolder() {
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

std::string TempFolder::path() const {
    return dir_.path().toStdString();
}

std::string TempFolder::pathOf(const std::string& relative) const {
    // "a/b" gives path() + "/a/b"; an empty name gives the folder itself, without a trailing
    // slash.
    return relative.empty() ? path() : path() + "/" + relative;
}

std::string TempFolder::createFile(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file = pathOf(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in its failed state too, so this one test covers both
    // opening and writing.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

std::string TempFolder::createDir(const std::string& relative) const {
    const std::string dir = pathOf(relative);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string TempFolder::readFile(const std::string& relative) const {
    return readBytes(pathOf(relative));
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace mosswick::test
