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
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::size_t CopyChunk = 1u << 20;
// How many rows pass between two looks at the stop request.
constexpr int RowsPerCheck = 1000;

enum TItemType { BookmarkType = 1, FolderType = 2 };

[[noreturn]] void CannotRead(const std::string& Path, int ErrorCode) {
    throw EBookmarkError("Cannot read " + Path + ". " + SysErrorMessage(ErrorCode));
}

// Copies the regular file From to the new file To, telling the bytes copied so far (after
// Done bytes of Total).
void CopyFile(const std::string& From, const std::string& To, const TBookmarkProgress& Progress,
              std::size_t& Done, std::size_t Total) {
    const TFileHandle in(::open(From.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (in.Get() < 0 || ::fstat(in.Get(), &info) != 0)
        CannotRead(From, errno);
    if (!S_ISREG(info.st_mode))
        throw EBookmarkError("Cannot read " + From + ". It is not a file.");
    const TFileHandle out(::open(To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        throw EBookmarkError("Cannot copy " + From + ". " + SysErrorMessage(errno));
    std::vector<char> buffer(CopyChunk);
    for (;;) {
        Progress.ThrowIfCancelled();
        const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            CannotRead(From, errno);
        if (got == 0)
            return;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out.Get(), buffer.data() + written,
                                        static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                throw EBookmarkError("Cannot copy " + From + ". " + SysErrorMessage(errno));
            written += put;
        }
        Done += static_cast<std::size_t>(got);
        Progress.Tell(TBookmarkStage::Reading, Done, Total);
    }
}

std::size_t FileSize(const std::string& Path) {
    struct stat info {};
    return ::stat(Path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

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

// The tables and columns the reader needs; a database of another Firefox version (or of
// another program) lacks some.
void RequireSchema(sqlite3* Database) {
    const TStatement version = Prepare(Database, "PRAGMA user_version");
    const int schema = Step(Database, version.get()) ? sqlite3_column_int(version.get(), 0) : 0;
    const std::map<std::string, std::vector<std::string>> needed = {
        {"moz_bookmarks",
         {"id", "type", "fk", "parent", "position", "title", "dateAdded", "lastModified", "guid"}},
        {"moz_places", {"id", "url"}}};
    for (const auto& [table, columns] : needed) {
        const TStatement info = Prepare(Database, ("PRAGMA table_info(" + table + ")").c_str());
        std::unordered_set<std::string> present;
        while (Step(Database, info.get()))
            present.insert(TextColumn(info.get(), 1));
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

TItems ReadItems(sqlite3* Database, const TBookmarkProgress& Progress) {
    const TStatement rows = Prepare(
        Database, "SELECT b.id, b.type, b.fk, b.parent, b.title, b.guid, b.dateAdded, "
                  "b.lastModified, p.url FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = "
                  "b.fk ORDER BY b.parent, b.position, b.id");
    TItems items;
    std::vector<std::pair<std::int64_t, std::int64_t>> parentOf;
    for (int row = 1; Step(Database, rows.get()); ++row) {
        if (row % RowsPerCheck == 0)
            Progress.ThrowIfCancelled();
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

} // namespace

TBookmarkTree ReadFirefoxPlaces(const std::string& DatabasePath,
                                const TBookmarkProgress& Progress) {
    const TScratchFolder scratch(TemporaryFilesFolder(), "mosswick-places-");
    const std::string copy = scratch.Path() + "/places.sqlite";
    const std::string wal = DatabasePath + "-wal";
    const bool hasWal = ::access(wal.c_str(), F_OK) == 0;
    const std::size_t total = FileSize(DatabasePath) + (hasWal ? FileSize(wal) : 0);
    std::size_t done = 0;
    CopyFile(DatabasePath, copy, Progress, done, total);
    if (hasWal)
        CopyFile(wal, copy + "-wal", Progress, done, total);

    Progress.Tell(TBookmarkStage::Parsing, 0, 0);
    sqlite3* opened = nullptr;
    const int code = sqlite3_open_v2(copy.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    const TDatabase database(opened);
    if (code != SQLITE_OK)
        DatabaseError(opened, code);
    RequireSchema(database.get());
    return TreeOf(ReadItems(database.get(), Progress));
}
