// "Select broken links" over a Favorites folder of N top folders of 10 folders of 100 links,
// every tenth remembered as broken: for N = 100, 10,000 broken links among 100,000. The tree
// starts as a refresh leaves it, the top level listed, so that every folder on the way to a
// broken link is listed by the gathering. The argument is N. Aim: under a second for N = 100.
// Beside it, the way the gathering went before (each broken link's folders looked up and opened
// from the top, one link after the other, in the order of the remembered verdicts), and the
// floor: the same folder listed whole in one go.

#include "core/LinkImage.h"
#include "favorites/BrokenLinks.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSubFolders = 10;
constexpr int kLinksPerFolder = 100;
constexpr int kBrokenEvery = 10;

struct TBenchWorld {
    QTemporaryDir Root;
    std::string Favorites = Root.path().toStdString() + "/Favorites";
    TCheckResults Results;

    explicit TBenchWorld(int TopFolders) {
        const std::string shortcut = "[InternetShortcut]\r\nURL=http://example.org/\r\n";
        int link = 0;
        for (int top = 0; top < TopFolders; ++top) {
            for (int sub = 0; sub < kSubFolders; ++sub) {
                const std::string folder =
                    "\\Folder " + std::to_string(top) + "\\Sub " + std::to_string(sub);
                std::string disk = Favorites + folder;
                std::replace(disk.begin(), disk.end(), '\\', '/');
                std::filesystem::create_directories(disk);
                for (int i = 0; i < kLinksPerFolder; ++i, ++link) {
                    const std::string name = "Link " + std::to_string(i);
                    const int file = ::open((disk + "/" + name + ".url").c_str(),
                                            O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    if (file >= 0) {
                        (void)!::write(file, shortcut.data(), shortcut.size());
                        ::close(file);
                    }
                    Results.Record(folder + "\\" + name + ".url",
                                   link % kBrokenEvery == 0 ? imgLinkBroken : imgLinkOk);
                }
            }
        }
    }
};

const TBenchWorld& World(int TopFolders) {
    static std::map<int, std::unique_ptr<TBenchWorld>> worlds;
    auto& world = worlds[TopFolders];
    if (!world)
        world = std::make_unique<TBenchWorld>(TopFolders);
    return *world;
}

// The gathering as it was: for each broken link in key order, its folders found by name from the
// top and opened, the verdicts put back once at the end.
std::vector<TMSTreeNode*> GatherLinkByLink(TFavoritesStore& Store) {
    const auto childFolder = [](TMSTreeNode* Parent, std::string_view Name) -> TMSTreeNode* {
        for (TMSTreeNode* child = Parent->GetFirstChild(); child; child = child->GetNextSibling())
            if (IsFolderNode(child) && child->Text() == Name)
                return child;
        return nullptr;
    };
    std::vector<std::string> paths;
    for (const auto& [key, image] : Store.CheckResults())
        if (image == imgLinkBroken)
            paths.push_back(key);
    for (std::string_view path : paths) {
        TMSTreeNode* folder = Store.RootNode();
        Store.OpenFolder(folder, TFavoritesStore::TPutBack::Later);
        path.remove_prefix(1);
        for (auto slash = path.find('\\'); folder && slash != std::string_view::npos;
             slash = path.find('\\')) {
            folder = childFolder(folder, path.substr(0, slash));
            Store.OpenFolder(folder, TFavoritesStore::TPutBack::Later);
            path.remove_prefix(slash + 1);
        }
    }
    Store.PutBackVerdicts();
    std::vector<TMSTreeNode*> broken;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (!IsFolderNode(node) && node->ImageIndex() == imgLinkBroken)
            broken.push_back(node);
    return broken;
}

// A store over the world of Folders top folders, with its verdicts, and a data folder of its own.
struct TBenchStore {
    explicit TBenchStore(int Folders) {
        const TBenchWorld& world = World(Folders);
        Store = std::make_unique<TFavoritesStore>(*Items, Data.path().toStdString());
        Store->SetFavoritesPath(world.Favorites);
        Store->CheckResults() = world.Results;
    }
    QTemporaryDir Data;
    std::unique_ptr<TMSTreeNodes> Items = std::make_unique<TMSTreeNodes>();
    std::unique_ptr<TFavoritesStore> Store;
};

template <std::vector<TMSTreeNode*> (*Gather)(TFavoritesStore&)>
void Gathering(benchmark::State& State) {
    const TBenchStore bench(static_cast<int>(State.range(0)));
    TMSTreeNodes& items = *bench.Items;
    TFavoritesStore& store = *bench.Store;
    std::size_t found = 0;
    for (auto _ : State) {
        State.PauseTiming();
        store.Refresh();
        State.ResumeTiming();
        found = Gather(store).size();
        benchmark::DoNotOptimize(found);
    }
    State.counters["broken"] = static_cast<double>(found);
    State.counters["nodes"] = items.Count();
}

// The gathering as it is, and as it was, over the same folders.
void GatheringSizes(benchmark::internal::Benchmark* Bench) {
    Bench->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK_TEMPLATE(Gathering, GatherBrokenLinks)
    ->Name("BM_GatherBrokenLinks")
    ->Apply(GatheringSizes);
BENCHMARK_TEMPLATE(Gathering, GatherLinkByLink)
    ->Name("BM_GatherLinkByLinkAsBefore")
    ->Apply(GatheringSizes);

// For comparison, the least any gathering costs: the whole folder listed at once, as a refresh
// while checking all links does it, and the verdicts put back once.
void BM_ListEverythingOnce(benchmark::State& State) {
    const TBenchStore bench(static_cast<int>(State.range(0)));
    TMSTreeNodes& items = *bench.Items;
    TFavoritesStore& store = *bench.Store;
    for (auto _ : State) {
        store.RefreshInFull();
        PutBackCheckResults(items, store.RootNode(), [&](const std::string& Key) {
            return store.CheckResults().LookUp(Key);
        });
    }
    State.counters["nodes"] = items.Count();
}
BENCHMARK(BM_ListEverythingOnce)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
