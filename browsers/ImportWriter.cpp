#include "browsers/ImportWriter.h"

#include "browsers/FileHandle.h"
#include "browsers/ImportFiles.h"
#include "browsers/ImportRules.h"
#include "browsers/SharedWork.h"
#include "favorites/NodePaths.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

namespace {

// Threads that write the links, a folder each at a time.
constexpr unsigned MaxWriters = 4;
// Items between two reports of progress (and looks at the stop request).
constexpr std::size_t ReportInterval = 256;

// One folder of the new tree and what became of its links.
struct TFolderJob {
    std::size_t Node; // the bookmark folder; the root for the new folder itself
    TNewFolder Folder;
    TImportCounts Counts;
};

class TImportWriter {
public:
    TImportWriter(const TBookmarkTree& Tree, const TBookmarkProgress& Progress)
        : FTree(Tree), FProgress(Progress), FTotal(Tree.Size() - 1) {}

    TImportCounts Write(const std::string& Top, std::size_t TopPathBytes) {
        MakeFolders(Top, TopPathBytes);
        ForEachOnThreads(FFolders.size(), MaxWriters,
                         [this](std::size_t Index) { WriteLinksOf(FFolders[Index]); });
        TImportCounts counts;
        for (const TFolderJob& job : FFolders) {
            SetFolderTime(job.Folder.Path, FTree[job.Node].Added);
            counts.Links += job.Counts.Links;
            for (std::size_t reason = 0; reason < PassOverReasonCount; ++reason)
                counts.PassedOver[reason] += job.Counts.PassedOver[reason];
        }
        counts.Folders = FFolders.size() - 1;
        return counts;
    }

private:
    void MakeFolders(const std::string& Top, std::size_t TopPathBytes) {
        FFolders.push_back({TBookmarkTree::Root, {Top, TopPathBytes, {}}, {}});
        for (std::size_t at = 0; at < FFolders.size(); ++at) {
            for (const std::size_t child : FTree[FFolders[at].Node].Children) {
                if (FTree[child].Kind != TBookmarkKind::Folder)
                    continue;
                Step();
                TNewFolder made = MakeFolder(FFolders[at].Folder, FTree[child]);
                FFolders.push_back({child, std::move(made), {}}); // a deque: the parent stays put
            }
        }
    }

    void WriteLinksOf(TFolderJob& Job) {
        const TFileHandle handle = OpenForEntries(Job.Folder);
        for (const std::size_t child : FTree[Job.Node].Children) {
            if (FTree[child].Kind != TBookmarkKind::Link)
                continue;
            Step();
            WriteLink(Job, handle.Get(), FTree[child]);
        }
    }

    void WriteLink(TFolderJob& Job, int Handle, const TBookmark& Link) {
        const std::string address = ImportedAddress(Link.Address);
        std::optional<TPassOverReason> reason = PassOverReasonOf(address);
        std::optional<std::string> text;
        if (!reason && !(text = NewShortcutText(address)))
            reason = TPassOverReason::ControlCharacter; // no line of its own: refused above too
        if (reason) {
            ++Job.Counts.PassedOver[static_cast<std::size_t>(*reason)];
            return;
        }
        WriteShortcutFile(Job.Folder, Handle, Link, address, *text);
        ++Job.Counts.Links;
    }

    // One more item done: now and then the progress is told and the stop request looked at.
    void Step() {
        const std::size_t done = ++FDone;
        if (done % ReportInterval != 0)
            return;
        FProgress.ThrowIfCancelled();
        const std::lock_guard lock(FReportLock); // one report at a time, whichever thread
        FProgress.Tell(TBookmarkStage::Writing, done, FTotal);
    }

    const TBookmarkTree& FTree;
    const TBookmarkProgress& FProgress;
    const std::size_t FTotal;
    std::deque<TFolderJob> FFolders;
    std::atomic<std::size_t> FDone{0};
    std::mutex FReportLock;
};

} // namespace

TImportCounts WriteImportedTree(const TBookmarkTree& Tree, const std::string& Top,
                                std::size_t TopPathBytes, const TBookmarkProgress& Progress) {
    return TImportWriter(Tree, Progress).Write(Top, TopPathBytes);
}
