#include "favorites/FindLinks.h"

#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "platform/DiskPath.h"

#include <QString>
#include <algorithm>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// Below this many links to decide, one thread decides them all; above it, each thread takes at
// least this many, and no more threads than this are started.
constexpr std::size_t kLinksPerThread = 2000;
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

// Reads the addresses of links as ReadURL does, the folder of the last one kept open: the links
// of a folder come one after another, and a name opened within its open folder costs the system
// far less than a full path walked anew from the root.
class TAddressReader {
public:
    explicit TAddressReader(const TFavoritesStore& Store) : FStore(Store) {}
    ~TAddressReader() { CloseFolder(); }
    TAddressReader(const TAddressReader&) = delete;
    TAddressReader& operator=(const TAddressReader&) = delete;

    std::string Read(const TMSTreeNode* Link) {
        // The name as the path gives it, a backslash in it a step into a folder as there.
        const std::string name = DiskPath(ShortcutFileName(Link->Text()));
        if (name.front() == '/') // opened within the folder, it would be taken from the root
            return ReadShortcutAddress(FullPath(Link)).Address;
        if (Link->Parent() != FFolderNode || !FFolderNode) {
            CloseFolder();
            FFolderNode = Link->Parent();
            // The folder is what stands before the link's own name, not before its last slash:
            // a name that steps into a folder must not move its siblings there.
            const std::string path = FullPath(Link);
            FHandle = ::open(path.substr(0, path.size() - name.size()).c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (FHandle < 0)
            return {};
        return ReadShortcutAddressAt(FHandle, name).Address;
    }

private:
    std::string FullPath(const TMSTreeNode* Link) const {
        return DiskPath(FStore.FavoritesPath() + NodePath(Link, Link->Text(), FStore.RootNode()));
    }

    void CloseFolder() {
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = -1;
    }

    const TFavoritesStore& FStore;
    const TMSTreeNode* FFolderNode = nullptr;
    int FHandle = -1;
};

// Runs Work(Begin, End) over runs of [0, Count) that together cover it. Reading a shortcut file
// costs the system several microseconds however small it is, so a large number is shared among a
// few threads, each over a run of neighbouring links; none outlives the call.
template <typename TWork> void ShareAmongThreads(std::size_t Count, const TWork& Work) {
    const std::size_t wanted = std::clamp<std::size_t>(
        Count / kLinksPerThread, 1,
        std::min(kMaxReadingThreads, std::max(1u, std::thread::hardware_concurrency())));
    const std::size_t run = (Count + wanted - 1) / wanted;
    std::vector<std::jthread> helpers;
    std::size_t begin = run; // the first run is this thread's own
    for (; begin < Count; begin += run) {
        try {
            helpers.emplace_back(Work, begin, std::min(Count, begin + run));
        } catch (const std::system_error&) {
            break; // no thread to be had: this one does the rest
        }
    }
    Work(0, std::min(Count, run));
    if (begin < Count)
        Work(begin, Count);
    helpers.clear(); // each joined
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
    Store.ListUnlistedFolders();
    std::vector<TMSTreeNode*> links;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (IsLink(node))
            links.push_back(node);
    // Only the links whose names do not settle it have their addresses read.
    std::vector<char> holds(links.size());
    ShareAmongThreads(links.size(), [&](std::size_t Begin, std::size_t End) {
        TAddressReader reader(Store);
        for (std::size_t i = Begin; i < End; ++i) {
            const std::string& name = links[i]->Text();
            holds[i] = words.HeldByName(name) || words.HeldBy(name, reader.Read(links[i]));
        }
    });
    std::vector<TMSTreeNode*> found;
    for (std::size_t i = 0; i < links.size(); ++i)
        if (holds[i])
            found.push_back(links[i]);
    return found;
}

TMSTreeNode* FindNextLink(TFavoritesStore& Store, std::string_view Typed,
                          const TMSTreeNode* After) {
    const TFindWords words(Typed);
    if (words.Empty() || !Store.RootNode())
        return nullptr;
    Store.ListUnlistedFolders();
    TMSTreeNode* first = Store.Items().GetFirstNode();
    TMSTreeNode* start = After ? After->GetNext() : first;
    if (!start)
        start = first;
    TMSTreeNode* node = start;
    TAddressReader reader(Store);
    do {
        if (IsLink(node) &&
            (words.HeldByName(node->Text()) || words.HeldBy(node->Text(), reader.Read(node))))
            return node;
        node = node->GetNext();
        if (!node)
            node = first;
    } while (node != start);
    return nullptr;
}
