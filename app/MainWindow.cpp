// The main window itself: creation, the start, size, the close, the selection change, loading
// the tree, the snapshot buttons and About.
#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/ErrorDisplay.h"
#include "app/FolderChooser.h"
#include "app/Icons.h"
#include "app/PanelDrag.h"
#include "app/WaitCursor.h"
#include "core/LinkImage.h"
#include "favorites/FavoritesLocation.h"
#include "platform/ExeFolder.h"
#include "platform/Opener.h"
#include "treeview/PlainText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>

namespace {

constexpr int ToolbarHeight = 27;
constexpr int NarrowestWidth = 380;
// How long the start or a refresh waits for the count of the folder before it lets the window
// answer and puts the number in the title when the count ends.
constexpr std::chrono::milliseconds QuickCount{200};

// Text as it fits Width in Metrics: whole, or as much of its start as fits with "..." after it.
QString ElidedText(const QFontMetrics& Metrics, const QString& Text, int Width) {
    static const QString dots = "...";
    if (Metrics.horizontalAdvance(Text) <= Width)
        return Text;
    // The longest start that fits, found by halving.
    qsizetype fits = 0;
    qsizetype tooLong = Text.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        if (Metrics.horizontalAdvance(Text.left(middle) + dots) <= Width)
            fits = middle;
        else
            tooLong = middle;
    }
    if (fits > 0 && Text.at(fits - 1).isHighSurrogate())
        --fits; // never half a character
    return Text.left(fits) + dots;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Making the window

TMainWindow::TMainWindow(QWidget* Parent, std::string DataFolder, TProbeParams Probe)
    : QMainWindow(Parent), FDataFolder(DataFolder.empty() ? ::DataFolder() : std::move(DataFolder)),
      FPanelDrag(std::make_unique<TPanelDrag>()) {
    setObjectName("MainWindow");
    setWindowTitle("Bookmarks");
    CreateClientArea();
    CreateToolbar();
    CreateTree();
    CreateStatusBar();
    CreateHiddenButtons();
    CreateUrlEditor();
    CreateHelpPanel();
    NameControls();
    CreateContextMenu();
    CreateWindowMenu();
    ConnectButtons();
    ConnectContextMenu();
    ConnectTree();
    ConnectPanels();
    FStore = std::make_unique<TFavoritesStore>(Tree->Items(), FDataFolder);
    connect(FStore.get(), &TFavoritesStore::ListedAnew, this, [this] { CountIntoTitle(); });
    CreateCheckDispatcher(std::move(Probe));
    resize(DesignClientWidth, DesignClientHeight);
    SetSizeLimits();
    SetFavoritesChoice({});
    SetReportFileChoice({});
    RunHandler([this] { SetUpControls(); });
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::SetFavoritesChoice(TFavoritesChoice Choice) {
    FFavoritesChoice = std::move(Choice);
    if (!FFavoritesChoice.ChooseFolder)
        FFavoritesChoice.ChooseFolder = FolderChooser(this);
}

void TMainWindow::SetSizeLimits() {
    // The user cannot make the window smaller than its design size, nor larger than the screen.
    setMinimumSize(DesignClientWidth, DesignClientHeight);
    if (const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen())
        setMaximumSize(where->geometry().size());
}

void TMainWindow::SetUpControls() {
    // The tree shows no tooltip for rows whose text is cut off.
    Tree->SetToolTips(!Tree->ToolTips());
    Tree->SetImages(TreeImages);
    AddShellIcons();
    FStartingUp = true;
    // Keys released anywhere in the application pass the window first (RepaintButtons).
    qApp->installEventFilter(this);

    const int editHeight = UrlEditField->height();
    UrlEditPanel->resize(UrlEditCaption->width() + UrlEditField->width() +
                             UrlEditOkButton->width() + UrlEditCancelButton->width() + 4,
                         editHeight + 5);
    UrlEditCaption->resize(UrlEditCaption->width(), editHeight + 1);
    ParkPanel(UrlEditPanel);
    ParkPanel(HelpPanel);
}

void TMainWindow::AddShellIcons() {
    for (int index = 4; index < TreeImageCount; ++index)
        TreeImages->AddIcon(TreeImage(index));
}

// ---------------------------------------------------------------------------------------------
// The start

void TMainWindow::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (Event->spontaneous() || FShown)
        return;
    FShown = true;
    SetSizeLimits(); // now on the screen it is shown on
    RunHandler([this] { LoadAtStart(); });
}

void TMainWindow::LoadAtStart() {
    const TFavoritesFolder favorites = FindFavoritesFolder(FFavoritesChoice);
    FStore->SetFavoritesPath(favorites.Path);
    if (favorites.OwnDataFiles)
        FStore->SetDataFolder(OwnDataFolderOf(favorites.Path));
    if (FStore->FavoritesPath().empty()) {
        FEnding = true;
        QMessageBox box(QMessageBox::Critical, "Error", "Could not find 'Favorites' path...",
                        QMessageBox::NoButton, this);
        box.addButton("&Abort", QMessageBox::RejectRole);
        box.exec();
        // Leave the event loop without closing the window: closing would run the close
        // sequence, and nothing may be written when the program never knew its folder.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return;
    }
    TWaitCursor wait(this);
    // A snapshot is shown as it is, and counted into the title here; a listing of the folder
    // counts itself (ListedAnew).
    if (FStore->Start([](const std::function<void()>& Step) { RunHandler(Step); }))
        CountIntoTitle();
    FStartingUp = false;
    Tree->setFocus(); // arrows, the Menu key and Delete work in the tree at once
}

void TMainWindow::CountIntoTitle() {
    TItemCounter& counter = FStore->Counter();
    counter.Start(FStore->FavoritesPath(), [this](int Count) {
        setWindowTitle(QString::fromStdString(BookmarksCaption(Count)));
    });
    counter.Wait(QuickCount);
}

// ---------------------------------------------------------------------------------------------
// Size, keys, close

bool TMainWindow::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyRelease) {
        // A key event passes up from the focused widget through its parents; the window takes
        // it once, where it starts.
        auto* widget = qobject_cast<QWidget*>(Watched);
        QWidget* start = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (widget && widget == start && widget->window() == this && !key->isAutoRepeat())
            RunHandler([&] { RepaintButtons(*key); });
    } else if (Watched == ClientArea && Event->type() == QEvent::Resize) {
        AlignControls();
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TMainWindow::RepaintButtons(const QKeyEvent& Key) {
    if (Key.key() != Qt::Key_Tab && Key.key() != Qt::Key_Backtab && Key.key() != Qt::Key_Alt)
        return;
    SaveDataButton->update();
    LoadDataButton->update();
}

void TMainWindow::AlignControls() {
    const int width = ClientArea->width();
    Toolbar->setGeometry(0, 0, width, ToolbarHeight);
    Tree->setGeometry(0, ToolbarHeight, width, std::max(0, ClientArea->height() - ToolbarHeight));
    // The floating panels and the hidden buttons lie above the tree.
    for (QWidget* above : {static_cast<QWidget*>(UrlEditPanel), static_cast<QWidget*>(HelpPanel)})
        above->raise();
}

void TMainWindow::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    AlignControls();
    RunHandler([this] { KeepPanelsInPlace(); });
}

void TMainWindow::KeepPanelsInPlace() {
    if (width() < NarrowestWidth)
        resize(NarrowestWidth, height());
    AddressBar->resize(Toolbar->width() - 174, AddressBar->height());
    GoButton->move(ClientArea->width() - 22, GoButton->y());
    FitStatusPanels();
    SaveDataButton->move(ClientArea->width() + HiddenButtonsLeft, SaveDataButton->y());
    LoadDataButton->move(ClientArea->width() + HiddenButtonsLeft, LoadDataButton->y());
}

void TMainWindow::closeEvent(QCloseEvent* Event) {
    if (!FEnding && !FClosed) {
        FClosed = true;
        RunHandler([this] { SaveAtClose(); });
    }
    Event->accept();
}

void TMainWindow::SaveAtClose() {
    // Each step stands on its own: a data file that cannot be written is reported, the other
    // one is still written, and the window closes all the same.
    RunHandler([this] { StopChecks(); });
    FStore->Close([](const std::function<void()>& Step) { RunHandler(Step); });
    // What workers still report has nowhere to go; those still testing are told to give up.
    FCheckDispatcher->Close();
}

void TMainWindow::ExitProgram() {
    close();
}

// ---------------------------------------------------------------------------------------------
// The status bar

void TMainWindow::ShowStatusText(int Panel, const QString& Text) {
    QLabel* panel = StatusPanels[static_cast<std::size_t>(Panel)];
    FStatusTexts[static_cast<std::size_t>(Panel)] = Text;
    // The whole text, plain; an empty panel is named by what it tells.
    panel->setAccessibleName(Text.isEmpty() ? StatusPanelRoles[static_cast<std::size_t>(Panel)]
                                            : Text);
    if (Panel == 1) {
        SetPlainToolTip(panel, Text);
        FitStatusPanels();
    } else {
        SetPlainText(panel, Text);
    }
}

void TMainWindow::FitStatusPanels() {
    QLabel* address = StatusPanels[0];
    QLabel* reason = StatusPanels[1];
    const QString& text = FStatusTexts[1];
    SetPlainText(reason, text);
    if (text.isEmpty()) {
        reason->setMinimumWidth(0);
        reason->setMaximumWidth(QWIDGETSIZE_MAX);
        address->setFixedWidth(std::max(0, frameGeometry().width() - 90)); // the design's width
        return;
    }
    const int needed = reason->sizeHint().width();
    const int widest = StatusBar->width() * 2 / 3;
    if (needed > widest) {
        // What the panel's frame and indent take besides the text.
        const int around = needed - reason->fontMetrics().horizontalAdvance(text);
        SetPlainText(reason, ElidedText(reason->fontMetrics(), text, widest - around));
    }
    reason->setFixedWidth(std::min(needed, widest));
    address->setMinimumWidth(0);
    address->setMaximumWidth(QWIDGETSIZE_MAX);
}

// ---------------------------------------------------------------------------------------------
// The selection and the address bar

void TMainWindow::TreeSelectionChanged(void* /*Sender*/, TMSTreeNode* Node) {
    if (!Tree->Selected() || !Node)
        return;
    AddressBar->setText(QString::fromStdString(FStore->ReadURL(Node)));
    if (!IsFolderNode(Node))
        Node->SetImageIndex(Node->SelectedIndex());
    const bool link = !IsFolderNode(Node);
    for (QAction* linkEntry :
         {OpenInBrowserAction, EditAddressAction, CopyAddressAction, CheckLinksAction})
        linkEntry->setEnabled(link);
    ExpandMenuAction->setEnabled(!link);
    StopChecksAction->setEnabled(FCheckDispatcher->CheckAllMarked() ||
                                 FCheckDispatcher->CheckLinkMarked());
    CancelUrlEdit();
    UrlEditPanel->move(UrlEditPanel->x(), QCursor::pos().y() - y() - Toolbar->height() / 2);
    ShowSelectedReason();
}

void TMainWindow::AddressBarChanged() {
    GoButton->setEnabled(!AddressBar->text().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Loading the tree

void TMainWindow::RefreshTree() {
    FStore->Refresh(); // counted into the title on ListedAnew
}

void TMainWindow::TreeExpanding(void* /*Sender*/, TMSTreeNode* Node, bool& /*AllowExpansion*/) {
    TWaitCursor wait(Tree);
    FStore->ListOnExpanding(Node);
}

// ---------------------------------------------------------------------------------------------
// The snapshot file

void TMainWindow::SaveSnapshot() {
    FStore->SaveSnapshot();
}

void TMainWindow::LoadSnapshotIntoTree() {
    FStore->LoadSnapshot();
}

// ---------------------------------------------------------------------------------------------
// About

void TMainWindow::ShowAbout() {
    AboutBox = new TAboutBox(this); // the window owns it; a click on it releases it earlier
    AboutBox->exec();
}

void TMainWindow::OpenDonationPage() {
    OpenAddress(DonationPage);
}
