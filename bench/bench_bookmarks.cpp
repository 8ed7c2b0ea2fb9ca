// Bringing bookmarks in and out: the import of 100,000 bookmarks in 1,000 folders from a
// Netscape bookmark file and from Chromium's JSON, beside the time a plain loop takes to create
// the same folders and shortcut files (the floor no import can go below), and the export of the
// same tree back to a bookmark file. Aims: an import within 1.5 times the floor, an export under
// one second.
//
// Each import writes into a Favorites folder of its own, removed between the runs outside the
// time measured. The files go to the temporary folder's file system ($TMPDIR, else /tmp).

#include "browsers/BookmarkSource.h"
#include "browsers/FavoritesExport.h"
#include "browsers/FavoritesImport.h"
#include "browsers/NetscapeFile.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "platform/AtomicFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Folders = 1000;
constexpr int LinksPerFolder = 100;

std::string Title(int Folder, int Link) {
    return "Article " + std::to_string(Link) + " of folder " + std::to_string(Folder);
}

std::string Address(int Folder, int Link) {
    return "https://site" + std::to_string(Folder) + ".example.org/articles/2026/page-" +
           std::to_string(Link) + ".html";
}

std::string FolderTitle(int Folder) {
    return "Folder " + std::to_string(Folder);
}

// The tree as Chromium exports it, one folder after the other.
std::string BookmarkFile() {
    std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
                       "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n"
                       "<H1>Bookmarks</H1>\n<DL><p>\n";
    for (int folder = 0; folder < Folders; ++folder) {
        text += "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">" +
                FolderTitle(folder) + "</H3>\n    <DL><p>\n";
        for (int link = 0; link < LinksPerFolder; ++link)
            text += "        <DT><A HREF=\"" + Address(folder, link) + "\" ADD_DATE=\"" +
                    std::to_string(1700000000 + link) + "\">" + Title(folder, link) + "</A>\n";
        text += "    </DL><p>\n";
    }
    return text + "</DL><p>\n";
}

std::string ChromiumFile() {
    std::string text = "{\"roots\": {\"other\": {\"type\": \"folder\", \"name\": \"Other "
                       "bookmarks\", \"children\": [\n";
    for (int folder = 0; folder < Folders; ++folder) {
        text += std::string(folder ? "," : "") + "{\"type\": \"folder\", \"name\": \"" +
                FolderTitle(folder) +
                "\", \"date_added\": \"13344473600000000\", \"children\": [\n";
        for (int link = 0; link < LinksPerFolder; ++link)
            text += std::string(link ? "," : "") + "{\"type\": \"url\", \"name\": \"" +
                    Title(folder, link) + "\", \"url\": \"" + Address(folder, link) +
                    "\", \"date_added\": \"" + std::to_string(13344473600000000 + link) + "\"}\n";
        text += "]}\n";
    }
    return text + "]}}, \"version\": 1}\n";
}

struct TFiles {
    QTemporaryDir Disk;
    std::string Html = Disk.filePath("bookmarks.html").toStdString();
    std::string Json = Disk.filePath("Bookmarks").toStdString();
    TFiles() {
        std::ofstream(Html) << BookmarkFile();
        std::ofstream(Json) << ChromiumFile();
    }
};

TFiles& Files() {
    static TFiles files;
    return files;
}

void ImportFrom(benchmark::State& State, const std::string& File) {
    QTemporaryDir disk;
    const std::string favorites = disk.path().toStdString();
    std::size_t links = 0;
    for (auto _ : State) {
        const TBookmarkSource source = ReadBookmarkSource(File);
        const TImportResult result = ImportBookmarks(source.Tree, favorites, "Imported");
        links = result.Counts.Links;
        State.PauseTiming();
        std::filesystem::remove_all(favorites + "/" + result.FolderName);
        ::sync();
        State.ResumeTiming();
    }
    State.counters["links"] = static_cast<double>(links);
}

void BM_ImportFromBookmarkFile(benchmark::State& State) {
    ImportFrom(State, Files().Html);
}
BENCHMARK(BM_ImportFromBookmarkFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ImportFromChromium(benchmark::State& State) {
    ImportFrom(State, Files().Json);
}
BENCHMARK(BM_ImportFromChromium)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor: the same folders and shortcut files made by a plain loop, one open, write and
// close per file, nothing read or checked.
void BM_CreateSameFilesPlainLoop(benchmark::State& State) {
    QTemporaryDir disk;
    for (auto _ : State) {
        const std::string top = disk.path().toStdString() + "/Imported";
        ::mkdir(top.c_str(), 0777);
        for (int folder = 0; folder < Folders; ++folder) {
            const std::string path = top + "/" + FolderTitle(folder);
            ::mkdir(path.c_str(), 0777);
            for (int link = 0; link < LinksPerFolder; ++link) {
                const std::string text =
                    "[InternetShortcut]\r\nURL=" + Address(folder, link) + "\r\n";
                const int file = ::open((path + "/" + Title(folder, link) + ".url").c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                benchmark::DoNotOptimize(::write(file, text.data(), text.size()));
                ::close(file);
            }
        }
        State.PauseTiming();
        std::filesystem::remove_all(top);
        ::sync();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_CreateSameFilesPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The parsers alone, for where an import's time goes.
void BM_ReadBookmarkFile(benchmark::State& State) {
    for (auto _ : State)
        benchmark::DoNotOptimize(ReadBookmarkSource(Files().Html).Tree.Size());
}
BENCHMARK(BM_ReadBookmarkFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadChromium(benchmark::State& State) {
    for (auto _ : State)
        benchmark::DoNotOptimize(ReadBookmarkSource(Files().Json).Tree.Size());
}
BENCHMARK(BM_ReadChromium)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The export of the imported tree from a Favorites folder not listed yet: listing every
// folder, reading every shortcut and its time, writing the file. The counters split the time.
void BM_ExportTree(benchmark::State& State) {
    using TClock = std::chrono::steady_clock;
    QTemporaryDir disk;
    const std::string favorites = disk.path().toStdString() + "/Favorites";
    std::filesystem::create_directories(favorites);
    ImportBookmarks(ReadBookmarkSource(Files().Html).Tree, favorites, "Imported");
    const std::string file = disk.filePath("export.html").toStdString();
    std::size_t links = 0;
    double refresh = 0, gather = 0, write = 0;
    std::unique_ptr<TMSTreeNodes> items;
    std::unique_ptr<TFavoritesStore> kept;
    for (auto _ : State) {
        // The tree of the run before goes outside the time: it is no part of an export.
        State.PauseTiming();
        kept.reset();
        items = std::make_unique<TMSTreeNodes>();
        kept = std::make_unique<TFavoritesStore>(*items);
        TFavoritesStore& store = *kept;
        store.SetFavoritesPath(favorites);
        State.ResumeTiming();
        const auto start = TClock::now();
        store.Refresh();
        const auto listed = TClock::now();
        const TBookmarkTree tree = FavoritesAsBookmarks(store, store.RootNode(), false);
        const auto gathered = TClock::now();
        WriteFileAtomically(file, NetscapeFileText(tree));
        const auto written = TClock::now();
        links = tree.LinkCount();
        refresh += std::chrono::duration<double, std::milli>(listed - start).count();
        gather += std::chrono::duration<double, std::milli>(gathered - listed).count();
        write += std::chrono::duration<double, std::milli>(written - gathered).count();
    }
    const double runs = static_cast<double>(State.iterations());
    State.counters["links"] = static_cast<double>(links);
    State.counters["refresh_ms"] = refresh / runs;
    State.counters["gather_ms"] = gather / runs;
    State.counters["write_ms"] = write / runs;
}
BENCHMARK(BM_ExportTree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
