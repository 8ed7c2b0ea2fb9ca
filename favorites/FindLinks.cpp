#include "favorites/FindLinks.h"

#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "platform/DiskPath.h"

#include <QString>
#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// Below this many addresses to read, one thread reads them all; above it, each thread takes at
// least this many, and no more threads than this are started.
constexpr std::size_t kAddressesPerThread = 2000;
constexpr unsigned kMaxReadingThreads = 8;

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v';
}

bool IsAscii(std::string_view Text) {
    return std::all_of(Text.begin(), Text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Every node that stands for a link, as the searches take them.
bool IsLink(const TMSTreeNode* Node) {
    return !IsFolderNode(Node) && !IsPlaceholder(Node);
}

// Lists what is not listed yet. A tree listed in full is left alone: listing puts every
// remembered verdict back, which would undo the marks of a check of all links under way.
void ListUnlistedFolders(TFavoritesStore& Store) {
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (IsPlaceholder(node)) {
            Store.ListEveryFolder();
            return;
        }
}

// The shortcut file of Link on disk, as ReadURL finds it.
std::string ShortcutDiskPath(const TFavoritesStore& Store, const TMSTreeNode* Link) {
    return DiskPath(Store.FavoritesPath() + NodePath(Link, Link->Text(), Store.RootNode()));
}

// Reads addresses as ReadURL does, the folder of the last file kept open: the links of a folder
// come one after another, and a name opened within its open folder costs the system far less
// than a full path walked anew from the root.
class TAddressReader {
public:
    TAddressReader() = default;
    ~TAddressReader() { CloseFolder(); }
    TAddressReader(const TAddressReader&) = delete;
    TAddressReader& operator=(const TAddressReader&) = delete;

    // The address of the shortcut file at Path, a disk path.
    std::string Read(const std::string& Path) {
        const std::size_t slash = Path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return ReadShortcutAddress(Path).Address;
        if (FFolder.size() != slash || Path.compare(0, slash, FFolder) != 0) {
            CloseFolder();
            FFolder.assign(Path, 0, slash);
            FHandle = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (FHandle < 0)
            return {};
        const std::optional<TShortcutFile> file = ReadShortcutAt(FHandle, Path.substr(slash + 1));
        return file ? file->Address.Address : std::string();
    }

private:
    void CloseFolder() {
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = -1;
    }

    std::string FFolder;
    int FHandle = -1;
};

// The addresses of the shortcut files at Paths (disk paths), in their order. Reading a file costs
// the system several microseconds however small it is, so a large number is read by a few
// threads at once, each over a run of neighbouring files; none outlives the call.
std::vector<std::string> ReadAddresses(const std::vector<std::string>& Paths) {
    std::vector<std::string> addresses(Paths.size());
    const auto readRun = [&Paths, &addresses](std::size_t Begin, std::size_t End) {
        TAddressReader reader;
        for (std::size_t i = Begin; i < End; ++i)
            addresses[i] = reader.Read(Paths[i]);
    };
    const std::size_t wanted = std::clamp<std::size_t>(
        Paths.size() / kAddressesPerThread, 1,
        std::min(kMaxReadingThreads, std::max(1u, std::thread::hardware_concurrency())));
    const std::size_t run = (Paths.size() + wanted - 1) / wanted;
    std::vector<std::jthread> helpers;
    std::size_t begin = run; // the first run is this thread's own
    for (; begin < Paths.size(); begin += run) {
        try {
            helpers.emplace_back(readRun, begin, std::min(Paths.size(), begin + run));
        } catch (const std::system_error&) {
            break; // no thread to be had: this one reads the rest
        }
    }
    readRun(0, std::min(Paths.size(), run));
    if (begin < Paths.size())
        readRun(begin, Paths.size());
    helpers.clear(); // each joined
    return addresses;
}

} // namespace

std::string FoldedForFind(std::string_view Text) {
    if (IsAscii(Text)) {
        // Most names and nearly every address: no need to go through UTF-16.
        std::string folded(Text);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()))
        .toCaseFolded()
        .toStdString();
}

TFindWords::TFindWords(std::string_view Typed) {
    std::size_t at = 0;
    while (at < Typed.size()) {
        while (at < Typed.size() && IsBlank(Typed[at]))
            ++at;
        std::size_t end = at;
        while (end < Typed.size() && !IsBlank(Typed[end]))
            ++end;
        if (end > at)
            FWords.push_back(FoldedForFind(Typed.substr(at, end - at)));
        at = end;
    }
}

bool TFindWords::HeldBy(std::string_view Name, std::string_view Address) const {
    if (FWords.empty())
        return false;
    const std::string name = FoldedForFind(Name);
    const std::string address = FoldedForFind(Address);
    return std::all_of(FWords.begin(), FWords.end(), [&](const std::string& Word) {
        return name.find(Word) != std::string::npos || address.find(Word) != std::string::npos;
    });
}

std::vector<TMSTreeNode*> FindLinks(TFavoritesStore& Store, std::string_view Typed) {
    const TFindWords words(Typed);
    if (words.Empty() || !Store.RootNode())
        return {};
    ListUnlistedFolders(Store);
    // The names first; the links they do not settle wait for their addresses, in their place.
    std::vector<TMSTreeNode*> links;
    std::vector<char> byName;
    std::vector<std::string> paths;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext()) {
        if (!IsLink(node))
            continue;
        const bool held = words.HeldByName(node->Text());
        links.push_back(node);
        byName.push_back(held);
        if (!held)
            paths.push_back(ShortcutDiskPath(Store, node));
    }
    const std::vector<std::string> addresses = ReadAddresses(paths);
    std::vector<TMSTreeNode*> found;
    std::size_t next = 0;
    for (std::size_t i = 0; i < links.size(); ++i)
        if (byName[i] || words.HeldBy(links[i]->Text(), addresses[next++]))
            found.push_back(links[i]);
    return found;
}

TMSTreeNode* FindNextLink(TFavoritesStore& Store, std::string_view Typed,
                          const TMSTreeNode* After) {
    const TFindWords words(Typed);
    if (words.Empty() || !Store.RootNode())
        return nullptr;
    ListUnlistedFolders(Store);
    TMSTreeNode* first = Store.Items().GetFirstNode();
    TMSTreeNode* start = After ? After->GetNext() : first;
    if (!start)
        start = first;
    TMSTreeNode* node = start;
    TAddressReader reader;
    do {
        if (IsLink(node) &&
            (words.HeldByName(node->Text()) ||
             words.HeldBy(node->Text(), reader.Read(ShortcutDiskPath(Store, node)))))
            return node;
        node = node->GetNext();
        if (!node)
            node = first;
    } while (node != start);
    return nullptr;
}
