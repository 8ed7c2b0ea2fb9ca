#include "browsers/FirefoxPlaces.h"

#include "browsers/FileHandle.h"
#include "browsers/ScratchFolder.h"
#include "browsers/Utf8Text.h"
#include "platform/DiskPath.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::size_t CopyChunk = 1u << 20;
// Room the copy leaves free besides itself: SQLite's index of the log beside the copy, and the
// files the sorting of a large table may spill into.
constexpr std::size_t FreeSpaceReserve = std::size_t(16) << 20;
// How many steps of SQLite's machine pass between two looks at Cancel and the clock.
constexpr int StepsPerLook = 1000;
// The longest text or row a query may make; Firefox keeps addresses below 64 KB.
constexpr int MaxValueBytes = 32 << 20;

enum TItemType { BookmarkType = 1, FolderType = 2 };

[[noreturn]] void CannotRead(const std::string& Path, int ErrorCode) {
    throw EBookmarkError("Cannot read " + Path + ". " + SysErrorMessage(ErrorCode));
}

// A file to copy, opened, with its size when opened.
struct TSourceFile {
    std::string Path;
    TFileHandle File;
    std::size_t Size = 0;
};

// Opens the regular file at Path; a missing one stays unopened (File -1) when Optional.
TSourceFile OpenSource(const std::string& Path, bool Optional) {
    TSourceFile source{Path, TFileHandle(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))};
    if (source.File.Get() < 0 && Optional && errno == ENOENT)
        return source;
    struct stat info {};
    if (source.File.Get() < 0 || ::fstat(source.File.Get(), &info) != 0)
        CannotRead(Path, errno);
    if (!S_ISREG(info.st_mode))
        throw EBookmarkError("Cannot read " + Path + ". It is not a file.");
    source.Size = static_cast<std::size_t>(info.st_size);
    return source;
}

[[noreturn]] void TooLarge(const std::string& DatabasePath, std::size_t MaxBytes) {
    throw EBookmarkError("The Firefox places database " + DatabasePath + " is larger than " +
                         SizeLimitText(MaxBytes) + " with its log, too large to import.");
}

// The copy must fit into Folder's free space with room to spare; a failed look lets the copy
// itself tell.
void RequireFreeSpace(const std::string& Folder, std::size_t CopyBytes) {
    struct statvfs info {};
    if (::statvfs(Folder.c_str(), &info) != 0)
        return;
    const auto available = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    const std::size_t needed = CopyBytes + FreeSpaceReserve;
    if (available < needed)
        throw EBookmarkError("The temporary folder " + Folder + " has " +
                             SizeLimitText(static_cast<std::size_t>(available)) +
                             " free; the copy of the Firefox places database needs " +
                             SizeLimitText(needed) + ".");
}

// Copies From to the new file To, telling the bytes copied so far (after Done bytes of Total);
// the two files together may not outgrow MaxBytes while copied either.
void CopyFile(const TSourceFile& From, const std::string& To, const TBookmarkProgress& Progress,
              std::size_t& Done, std::size_t Total, const TPlacesLimits& Limits,
              const std::string& DatabasePath) {
    const TFileHandle out(::open(To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        throw EBookmarkError("Cannot copy " + From.Path + ". " + SysErrorMessage(errno));
    std::vector<char> buffer(CopyChunk);
    for (;;) {
        Progress.ThrowIfCancelled();
        const ssize_t got = ::read(From.File.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            CannotRead(From.Path, errno);
        if (got == 0)
            return;
        if (Done + static_cast<std::size_t>(got) > Limits.MaxBytes)
            TooLarge(DatabasePath, Limits.MaxBytes); // it grew while being copied
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out.Get(), buffer.data() + written,
                                        static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                throw EBookmarkError("Cannot copy " + From.Path + ". " + SysErrorMessage(errno));
            written += put;
        }
        Done += static_cast<std::size_t>(got);
        Progress.Tell(TBookmarkStage::Reading, Done, Total);
    }
}

// What stops a query: Cancel, or the end of the time the read may take.
struct TQueryStop {
    std::stop_token Stop;
    std::chrono::steady_clock::time_point Deadline;
};

int StopsQuery(void* Context) {
    const auto* stop = static_cast<const TQueryStop*>(Context);
    return stop->Stop.stop_requested() || std::chrono::steady_clock::now() >= stop->Deadline;
}

// A query that StopsQuery ended; ReadFirefoxPlaces, which knows why, says it to the user.
struct EQueryStopped {};

struct TDatabaseCloser {
    void operator()(sqlite3* Database) const { sqlite3_close_v2(Database); }
};
using TDatabase = std::unique_ptr<sqlite3, TDatabaseCloser>;

struct TStatementFinalizer {
    void operator()(sqlite3_stmt* Statement) const { sqlite3_finalize(Statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementFinalizer>;

// What the user reads for an SQLite failure.
[[noreturn]] void DatabaseError(sqlite3* Database, int Code) {
    const std::string detail = Database ? sqlite3_errmsg(Database) : sqlite3_errstr(Code);
    switch (Code & 0xFF) {
    case SQLITE_INTERRUPT:
        throw EQueryStopped();
    case SQLITE_NOTADB:
        throw EBookmarkError("This is not a Firefox places database.");
    case SQLITE_CORRUPT:
        throw EBookmarkError("This Firefox places database is damaged (" + detail + ").");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw EBookmarkError("This Firefox places database is locked (" + detail +
                             "); close Firefox and try again.");
    default:
        throw EBookmarkError("This Firefox places database cannot be read (" + detail + ").");
    }
}

TStatement Prepare(sqlite3* Database, const char* Sql) {
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(Database, Sql, -1, &statement, nullptr);
    if (code != SQLITE_OK)
        DatabaseError(Database, code);
    return TStatement(statement);
}

// The next row: true for a row, false at the end.
bool Step(sqlite3* Database, sqlite3_stmt* Statement) {
    const int code = sqlite3_step(Statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    DatabaseError(Database, code);
}

std::string TextColumn(sqlite3_stmt* Statement, int Column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(Statement, Column));
    if (!text)
        return {};
    const std::string_view bytes(text,
                                 static_cast<std::size_t>(sqlite3_column_bytes(Statement, Column)));
    return IsValidUtf8(bytes) ? std::string(bytes) : MendedUtf8(bytes);
}

// Opens the copy at Path to be read as data only, with the reader's stop on every query.
TDatabase OpenAsData(const std::string& Path, const TQueryStop& Stop) {
    sqlite3* opened = nullptr;
    const int code = sqlite3_open_v2(Path.c_str(), &opened,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    TDatabase database(opened);
    if (code != SQLITE_OK)
        DatabaseError(opened, code);
    // No statement of the file's schema runs with more than a plain read's rights: no writes
    // to the schema, no functions with effects outside, no extensions, no views or triggers.
    const std::pair<int, int> settings[] = {{SQLITE_DBCONFIG_DEFENSIVE, 1},
                                            {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                                            {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
                                            {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
                                            {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}};
    for (const auto& [setting, value] : settings) {
        int now = -1;
        if (sqlite3_db_config(database.get(), setting, value, &now) != SQLITE_OK || now != value)
            throw EBookmarkError("This system's SQLite cannot read a Firefox places database "
                                 "safely.");
    }
    sqlite3_limit(database.get(), SQLITE_LIMIT_LENGTH, MaxValueBytes);
    sqlite3_progress_handler(database.get(), StepsPerLook, StopsQuery,
                             const_cast<TQueryStop*>(&Stop));
    return database;
}

// The tables and columns the reader needs; a database of another Firefox version (or of
// another program) lacks some. Each must be a plain table of plain columns: a view, a virtual
// table or a computed column would run the file's own code on every read.
void RequireSchema(sqlite3* Database) {
    const TStatement version = Prepare(Database, "PRAGMA user_version");
    const int schema = Step(Database, version.get()) ? sqlite3_column_int(version.get(), 0) : 0;
    const std::map<std::string, std::vector<std::string>> needed = {
        {"moz_bookmarks",
         {"id", "type", "fk", "parent", "position", "title", "dateAdded", "lastModified", "guid"}},
        {"moz_places", {"id", "url"}}};
    for (const auto& [table, columns] : needed) {
        const TStatement kind =
            Prepare(Database, ("PRAGMA main.table_list(" + table + ")").c_str());
        if (Step(Database, kind.get()))
            if (const std::string type = TextColumn(kind.get(), 2); type != "table")
                throw EBookmarkError("This is not a Firefox places database: " + table +
                                     " in it is not a plain table (" + type + ").");
        const TStatement info =
            Prepare(Database, ("PRAGMA main.table_xinfo(" + table + ")").c_str());
        std::unordered_set<std::string> present;
        while (Step(Database, info.get())) {
            const std::string column = TextColumn(info.get(), 1);
            if (sqlite3_column_int(info.get(), 6) != 0)
                throw EBookmarkError("This is not a Firefox places database: " + table + "." +
                                     column + " in it is not a plain column.");
            present.insert(column);
        }
        for (const std::string& column : columns)
            if (!present.contains(column))
                throw EBookmarkError(
                    present.empty()
                        ? "This is not a Firefox places database: it has no bookmarks."
                        : "This places database is of a Firefox version Mosswick cannot read "
                          "(schema version " +
                              std::to_string(schema) + ").");
    }
}

struct TItem {
    int Type = 0;
    std::int64_t Place = 0;
    std::string Title;
    std::string Guid;
    std::string Address;
    TBookmarkTime Added = 0;
    TBookmarkTime Modified = 0;
    std::vector<std::int64_t> Children; // in position order
};

using TItems = std::unordered_map<std::int64_t, TItem>;

TItems ReadItems(sqlite3* Database) {
    const TStatement rows = Prepare(
        Database,
        "SELECT b.id, b.type, b.fk, b.parent, b.title, b.guid, b.dateAdded, "
        "b.lastModified, p.url FROM main.moz_bookmarks b LEFT JOIN main.moz_places p ON p.id = "
        "b.fk ORDER BY b.parent, b.position, b.id");
    TItems items;
    std::vector<std::pair<std::int64_t, std::int64_t>> parentOf;
    while (Step(Database, rows.get())) {
        const std::int64_t id = sqlite3_column_int64(rows.get(), 0);
        TItem& item = items[id];
        item.Type = sqlite3_column_int(rows.get(), 1);
        item.Place = sqlite3_column_int64(rows.get(), 2);
        item.Title = TextColumn(rows.get(), 4);
        item.Guid = TextColumn(rows.get(), 5);
        item.Added = sqlite3_column_int64(rows.get(), 6) / 1'000'000;
        item.Modified = sqlite3_column_int64(rows.get(), 7) / 1'000'000;
        item.Address = TextColumn(rows.get(), 8);
        parentOf.emplace_back(sqlite3_column_int64(rows.get(), 3), id);
    }
    for (const auto& [parent, child] : parentOf)
        if (const auto found = items.find(parent); found != items.end() && parent != child)
            found->second.Children.push_back(child);
    return items;
}

std::int64_t ItemWithGuid(const TItems& Items, std::string_view Guid) {
    for (const auto& [id, item] : Items)
        if (item.Guid == Guid)
            return id;
    return 0;
}

// The tags of each place: the titles of the tag folders below the tags root whose entries
// point at it, joined by commas.
std::unordered_map<std::int64_t, std::string> TagsByPlace(const TItems& Items) {
    std::unordered_map<std::int64_t, std::string> tags;
    const auto root = Items.find(ItemWithGuid(Items, "tags________"));
    if (root == Items.end())
        return tags;
    for (const std::int64_t tagId : root->second.Children) {
        const TItem& tag = Items.at(tagId);
        for (const std::int64_t entryId : tag.Children) {
            std::string& list = tags[Items.at(entryId).Place];
            list += (list.empty() ? "" : ",") + tag.Title;
        }
    }
    return tags;
}

// Copies the content of the database folder Source below Folder, each item once however the
// rows point at each other.
void AddContent(TBookmarkTree& Tree, const TItems& Items, std::int64_t Source, std::size_t Folder,
                const std::unordered_map<std::int64_t, std::string>& Tags,
                std::unordered_set<std::int64_t>& Seen) {
    std::vector<std::pair<std::int64_t, std::size_t>> pending{{Source, Folder}};
    while (!pending.empty()) {
        const auto [source, folder] = pending.back();
        pending.pop_back();
        for (const std::int64_t childId : Items.at(source).Children) {
            if (!Seen.insert(childId).second)
                continue;
            const TItem& child = Items.at(childId);
            std::size_t added = 0;
            if (child.Type == BookmarkType) {
                added = Tree.AddLink(folder, child.Title, child.Address);
                if (const auto tags = Tags.find(child.Place); tags != Tags.end())
                    Tree[added].Tags = tags->second;
            } else if (child.Type == FolderType) {
                added = AddReadFolder(Tree, folder, child.Title);
                pending.emplace_back(childId, added);
            } else {
                continue; // a separator
            }
            Tree[added].Added = child.Added;
            Tree[added].Modified = child.Modified;
        }
    }
}

TBookmarkTree TreeOf(const TItems& Items) {
    const std::pair<const char*, const char*> roots[] = {{"menu________", "Bookmarks Menu"},
                                                         {"toolbar_____", "Bookmarks Toolbar"},
                                                         {"unfiled_____", "Other Bookmarks"},
                                                         {"mobile______", "Mobile Bookmarks"}};
    const auto tags = TagsByPlace(Items);
    std::unordered_set<std::int64_t> seen;
    TBookmarkTree tree;
    for (const auto& [guid, name] : roots) {
        const std::int64_t id = ItemWithGuid(Items, guid);
        if (id == 0 || Items.at(id).Children.empty() || !seen.insert(id).second)
            continue;
        const std::size_t folder = tree.AddFolder(TBookmarkTree::Root, name);
        tree[folder].Added = Items.at(id).Added;
        tree[folder].Modified = Items.at(id).Modified;
        AddContent(tree, Items, id, folder, tags, seen);
    }
    return tree;
}

std::string TimeText(std::chrono::milliseconds Time) {
    return Time >= std::chrono::seconds(1) ? std::to_string(Time.count() / 1000) + " seconds"
                                           : std::to_string(Time.count()) + " milliseconds";
}

} // namespace

TBookmarkTree ReadFirefoxPlaces(const std::string& DatabasePath, const TBookmarkProgress& Progress,
                                const TPlacesLimits& Limits) {
    RemoveLeftoverScratchFolders(PlacesCopyPrefix);
    const TSourceFile database = OpenSource(DatabasePath, false);
    const TSourceFile log = OpenSource(DatabasePath + "-wal", true);
    const std::size_t total = database.Size + log.Size;
    if (total > Limits.MaxBytes)
        TooLarge(DatabasePath, Limits.MaxBytes);
    RequireFreeSpace(PrivateTemporaryFolder(), total);

    const TLockedScratchFolder scratch(PlacesCopyPrefix);
    const std::string copy = scratch.Path() + "/places.sqlite";
    std::size_t done = 0;
    CopyFile(database, copy, Progress, done, total, Limits, DatabasePath);
    if (log.File.Get() >= 0)
        CopyFile(log, copy + "-wal", Progress, done, total, Limits, DatabasePath);

    Progress.Tell(TBookmarkStage::Parsing, 0, 0);
    const TQueryStop stop{Progress.Stop, std::chrono::steady_clock::now() + Limits.QueryTime};
    try {
        const TDatabase opened = OpenAsData(copy, stop);
        RequireSchema(opened.get());
        return TreeOf(ReadItems(opened.get()));
    } catch (const EQueryStopped&) {
        Progress.ThrowIfCancelled();
        throw EBookmarkError("Reading this Firefox places database took longer than " +
                             TimeText(Limits.QueryTime) + "; it was stopped.");
    }
}
