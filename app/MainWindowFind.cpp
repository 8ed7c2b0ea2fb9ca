// Finding links by words: "Find..." (Ctrl+F) asks for them and selects every link that holds
// them, F3 goes on to the next. The search itself lives in favorites/FindLinks.h; the window
// gives it the words and shows what it found.
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "favorites/FindLinks.h"

#include <QInputDialog>
#include <QStatusBar>
#include <vector>

namespace {

// Said when no link holds the words.
constexpr const char* MsgNothingFound = "No link's name or address holds these words.";

std::string FoundText(std::size_t Count) {
    return Count == 1 ? "1 link found (F3: the next)"
                      : std::to_string(Count) + " links found (F3: the next)";
}

} // namespace

void TMainWindow::FindLinksByWords() {
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Find"));
    dialog.setLabelText(QStringLiteral("Find the links whose name or address holds these words:"));
    dialog.setTextValue(QString::fromStdString(FFindWords));
    if (dialog.exec() != QDialog::Accepted)
        return;
    FFindWords = dialog.textValue().toStdString();
    if (TFindWords(FFindWords).Empty())
        return;
    const std::vector<TMSTreeNode*> found = FindLinks(*FStore, FFindWords);
    if (found.empty()) {
        ShowMessage(MsgNothingFound);
        return;
    }
    SelectLinks(found);
    StatusBar->showMessage(QString::fromStdString(FoundText(found.size())));
}

void TMainWindow::GoToNextFoundLink() {
    if (TFindWords(FFindWords).Empty()) {
        FindLinksByWords();
        return;
    }
    TMSTreeNode* next = FindNextLink(*FStore, FFindWords, Tree->Selected());
    if (!next) {
        ShowMessage(MsgNothingFound);
        return;
    }
    // The caret moves on; what the search selected stays selected, with the link it is on.
    std::vector<TMSTreeNode*> kept = SelectedNodes();
    FStore->OpenFoldersAbove({next});
    Tree->SetSelected(next);
    Tree->ClearSelection();
    Tree->AddToSelection(next);
    for (TMSTreeNode* node : kept)
        if (node != next)
            Tree->AddToSelection(node);
}
