#pragma once

// Firefox places databases made by the tests with SQLite, from the committed places.sql or from
// statements of the test's own.

#include "tests/browsers/BookmarkOutline.h"

#include <sqlite3.h>
#include <string>

namespace mosswick::test {

// Runs Sql on the database at Path (made when missing) and closes it; false on any failure.
inline bool RunSql(const std::string& Path, const std::string& Sql) {
    sqlite3* database = nullptr;
    bool ok = sqlite3_open(Path.c_str(), &database) == SQLITE_OK &&
              sqlite3_exec(database, Sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    return ok;
}

// places.sqlite from the committed script, at Path.
inline bool MakePlaces(const std::string& Path) {
    return RunSql(Path, ReadFixture("places.sql"));
}

} // namespace mosswick::test
