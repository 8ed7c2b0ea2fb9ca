// The main window itself: its controls, creation, first show, sizing, the selection change,
// loading the tree, the data files at start and close, help and About.
#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/AppMessageHook.h"
#include "app/ErrorDisplay.h"
#include "app/FolderChooser.h"
#include "app/HelpPanel.h"
#include "app/Icons.h"
#include "app/PanelDrag.h"
#include "core/LinkImage.h"
#include "datafiles/StatusFile.h"
#include "datafiles/TreeSnapshot.h"
#include "favorites/FavoritesLocation.h"
#include "favorites/NodePaths.h"
#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"
#include "platform/ExeFolder.h"
#include "platform/Opener.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolButton>
#include <QWindow>

const char* const HelpLines[9] = {
    " - Refresh: re-read all links again, removing deleted and adding new favorite links",
    (" - Check all: connect to each link and check if it is still available on the net (or "
     "not) "),
    " - Browse url: open this link in your web browser ",
    " - Item - Rename: rename this item(s) ",
    " - Item - Delete: delete link(s) ",
    " - Item - Copy: copy url to window's clipboard ",
    " - Item - Edit url: modify link url ",
    " - Expand node: expand this tree folder showing it's links ",
    " - Expand node full: expand all folders simulataniously ",
};

namespace {

constexpr int FontPixels = 11;
constexpr int ToolbarFontPixels = 13; // "refresh", "chk all", "exit"
constexpr int DesignClientWidth = 462;
constexpr int DesignClientHeight = 445;
constexpr int ToolbarHeight = 27;
constexpr int NarrowestWidth = 380;
constexpr int ShownLeft = 16; // a floating panel in view
// How long the start or a refresh waits for the count of the folder before it lets the window
// answer and puts the number in the title when the count ends.
constexpr std::chrono::milliseconds QuickCount{200};

// Shows the hourglass over Widget for as long as it lives, also when the work fails.
class TWaitCursor {
public:
    explicit TWaitCursor(QWidget* Widget)
        : FWidget(Widget), FHad(Widget->testAttribute(Qt::WA_SetCursor)), FOld(Widget->cursor()) {
        FWidget->setCursor(Qt::WaitCursor);
    }
    ~TWaitCursor() {
        if (FHad)
            FWidget->setCursor(FOld);
        else
            FWidget->unsetCursor();
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    QWidget* FWidget;
    bool FHad;
    QCursor FOld;
};

QFont PixelFont(QFont Font, int Pixels) {
    Font.setPixelSize(Pixels);
    return Font;
}

QToolButton* FlatButton(QWidget* Parent, const QString& Text, const QRect& Place) {
    auto* button = new QToolButton(Parent);
    button->setText(Text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(Place);
    return button;
}

QLabel* CaptionStrip(QWidget* Parent) {
    auto* strip = new QLabel(Parent);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, QPalette::Highlight));
    strip->setPalette(palette);
    strip->setCursor(Qt::SizeAllCursor);
    return strip;
}

QFrame* FloatingPanel(QWidget* Parent) {
    auto* panel = new QFrame(Parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    return panel;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Making the window

TMainWindow::TMainWindow(QWidget* Parent, std::string DataFolder, TProbeParams Probe)
    : QMainWindow(Parent), FDataFolder(DataFolder.empty() ? ::DataFolder() : std::move(DataFolder)),
      FPanelDrag(std::make_unique<TPanelDrag>()) {
    setObjectName("MainWindow");
    setWindowTitle("Bookmarks");
    CreateControls();
    CreateMenus();
    ConnectEvents();
    FStore = std::make_unique<TFavoritesStore>(Tree->Items());
    CreateCheckDispatcher(std::move(Probe));
    resize(DesignClientWidth, DesignClientHeight);
    SetSizeLimits();
    SetFavoritesChoice({});
    SetReportFileChoice({});
    RunHandler([this] { SetUpControls(); });
}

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

TMainWindow::~TMainWindow() = default;

void TMainWindow::CountIntoTitle() {
    TItemCounter& counter = FStore->Counter();
    counter.Start(FStore->FavoritesPath(), [this](int Count) {
        setWindowTitle(QString::fromStdString(BookmarksCaption(Count)));
    });
    counter.Wait(QuickCount);
}

namespace {

// Without a known folder of the executable the data files go to the working folder, never to
// the root of the file system.
std::string InFolder(const std::string& Folder, const char* Name) {
    return Folder.empty() ? std::string(Name) : Folder + "/" + Name;
}

} // namespace

std::string TMainWindow::SnapshotPath() const {
    return InFolder(FDataFolder, SnapshotFileName);
}

std::string TMainWindow::StatusPath() const {
    return InFolder(FDataFolder, StatusFileName);
}

std::string TMainWindow::ReasonsPath() const {
    return InFolder(FDataFolder, ReasonsFileName);
}

void TMainWindow::CreateControls() {
    setFont(PixelFont(font(), FontPixels));
    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    ClientArea->installEventFilter(this);
    setCentralWidget(ClientArea);

    Toolbar = new QFrame(ClientArea);
    Toolbar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    RefreshButton = FlatButton(Toolbar, "refresh", {3, 2, 54, 23});
    CheckAllButton = FlatButton(Toolbar, "chk all", {57, 2, 52, 23});
    ExitButton = FlatButton(Toolbar, "exit", {109, 2, 37, 23});
    for (QToolButton* button : {RefreshButton, CheckAllButton, ExitButton})
        button->setFont(PixelFont(font(), ToolbarFontPixels));
    AddressBar = new QLineEdit(Toolbar);
    AddressBar->setGeometry(152, 4, 100, 19);
    GoButton = FlatButton(Toolbar, "go", {200, 4, 19, 19});
    GoButton->setToolTip("Open in web browser ...");
    GoButton->setEnabled(false);

    Tree = new TMSTreeView(ClientArea);
    Tree->setObjectName("Tree");
    Tree->SetDragMode(dmAutomatic);
    Tree->SetIndent(19);
    Tree->SetMultiSelect(true);
    Tree->SetCtl3D(false);
    Tree->SetShowHint(false);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    setStatusBar(StatusBar);
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(StatusBar);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken); // texts go in by SetPlainText
    }
    StatusPanels[0]->setFixedWidth(380);
    StatusBar->addWidget(StatusPanels[0]);
    StatusBar->addWidget(StatusPanels[1], 1);

    // Pressed by the program only, yet reachable with Tab: they lie beyond the right edge.
    SaveDataButton = new QPushButton("save data", ClientArea);
    LoadDataButton = new QPushButton("load data", ClientArea);
    SaveDataButton->setGeometry(DesignClientWidth + 102, 40, 75, 25);
    LoadDataButton->setGeometry(DesignClientWidth + 102, 72, 75, 25);
    for (QPushButton* button : {SaveDataButton, LoadDataButton})
        button->setAutoDefault(true); // Enter runs it, as Space does

    UrlEditPanel = FloatingPanel(ClientArea);
    UrlEditCaption = CaptionStrip(UrlEditPanel);
    UrlEditField = new QLineEdit(UrlEditPanel);
    UrlEditOkButton = FlatButton(UrlEditPanel, "ok", {});
    UrlEditCancelButton = FlatButton(UrlEditPanel, "cancel", {});
    const int editHeight = UrlEditField->sizeHint().height();
    UrlEditCaption->setGeometry(2, 2, 13, editHeight);
    UrlEditField->setGeometry(15, 2, 302, editHeight);
    UrlEditOkButton->setGeometry(317, 2, 28, editHeight);
    UrlEditCancelButton->setGeometry(345, 2, 44, editHeight);

    HelpPanel = FloatingPanel(ClientArea);
    HelpPanel->setGeometry(0, 208, 417, 137);
    HelpCaption = CaptionStrip(HelpPanel);
    HelpCaption->setGeometry(2, 2, 13, 132);
    HelpText = new THelpLabel("HelpText", HelpPanel);
    HelpText->setGeometry(20, 8, 390, 121);
    HelpText->setWordWrap(true);
    HelpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HelpText->setAutoFillBackground(true);
    QPalette helpPalette = HelpText->palette();
    helpPalette.setColor(QPalette::Window, helpPalette.color(QPalette::Button));
    HelpText->setPalette(helpPalette);
    HelpCloseButton = FlatButton(HelpPanel, "close", {356, 108, 49, 17});

    // Screen readers name every control; buttons and the help text name themselves.
    const std::pair<QWidget*, const char*> names[] = {
        {Toolbar, "Toolbar"},
        {AddressBar, "Address"},
        {Tree, "Favorites"},
        {StatusPanels[0], "Address under the pointer"},
        {StatusPanels[1], "Status"},
        {UrlEditPanel, "Edit url"},
        {UrlEditCaption, "Move the url editor"},
        {UrlEditField, "New address"},
        {HelpPanel, "Help"},
        {HelpCaption, "Move the help panel"},
        {HelpText, "Help text"},
    };
    for (const auto& [widget, name] : names)
        widget->setAccessibleName(name);
    Tree->OnGetAccessibleDescription = [](const TMSTreeNode* Node) {
        return QString(LinkImageWords(Node->ImageIndex()));
    };

    // The four pictures stored with the window; creation adds the rest.
    TreeImages = new TImageList(this, TreeImageSize, TreeImageSize);
    TreeImages->SetBkColor(Qt::white);
    for (int index = 0; index < 4; ++index)
        TreeImages->AddIcon(TreeImage(index));
}

void TMainWindow::CreateMenus() {
    ContextMenu = new QMenu(this);
    QMenu* item = ContextMenu->addMenu("&Item ...");
    BookmarkAction = item->menuAction();
    RenameAction = item->addAction("&Rename");
    DeleteAction = item->addAction("&Delete");
    CopyAddressAction = item->addAction("&Copy link");
    EditSeparator = item->addSeparator();
    EditAddressAction = item->addAction("&Edit url ...");
    CheckLinksAction = ContextMenu->addAction("&Check link(s)");
    OpenInBrowserAction = ContextMenu->addAction("&Browse url");
    OpenSeparator = ContextMenu->addSeparator();
    QMenu* expand = ContextMenu->addMenu("Ex&pand ...");
    ExpandAction = expand->menuAction();
    ExpandNodeAction = expand->addAction("Ex&pand node");
    ExpandFullAction = expand->addAction("Expand node &full");
    ExpandSeparator = ContextMenu->addSeparator();
    CheckAllAction = ContextMenu->addAction("Chec&k all links");
    StopChecksAction = ContextMenu->addAction("&Stop checking");
    SelectBrokenAction = ContextMenu->addAction("Select broken &links");
    SelectDuplicatesAction = ContextMenu->addAction("Select &duplicates");
    ApplyMovedAction = ContextMenu->addAction("Apply &moved addresses");
    SaveReportAction = ContextMenu->addAction("Save report...");
    CheckAllSeparator = ContextMenu->addSeparator();
    HelpAction = ContextMenu->addAction("&Help ...");
    AboutAction = ContextMenu->addAction("&About ...");
    ExitAction = ContextMenu->addAction("E&xit");
    ContextMenu->addSeparator();
    AddBookmarkMenu(ContextMenu);
    // Their check marks are the busy marks of the two kinds of check run.
    CheckLinksAction->setCheckable(true);
    CheckAllAction->setCheckable(true);
    Tree->SetPopupMenu(ContextMenu);

    // A right click on the address bar shows nothing at all (and does not reach the toolbar's
    // window menu).
    AddressBar->setContextMenuPolicy(Qt::PreventContextMenu);

    // The window menu as the system makes it; creation adds the program's two entries.
    WindowMenu = new QMenu(this);
    QAction* restore = WindowMenu->addAction("&Restore", this, [this] { showNormal(); });
    WindowMenu->addAction("&Move", this, [this] {
        if (windowHandle())
            windowHandle()->startSystemMove();
    });
    WindowMenu->addAction("&Size", this, [this] {
        if (windowHandle())
            windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    });
    WindowMenu->addAction("Mi&nimize", this, [this] { showMinimized(); });
    QAction* maximize = WindowMenu->addAction("Ma&ximize", this, [this] { showMaximized(); });
    WindowMenu->addSeparator();
    WindowMenu->addAction("&Close\tAlt+F4", this, [this] { close(); });
    connect(WindowMenu, &QMenu::aboutToShow, this, [this, restore, maximize] {
        restore->setEnabled(isMaximized() || isMinimized());
        maximize->setEnabled(!isMaximized());
    });
}

void TMainWindow::ConnectEvents() {
    const auto handler = [this](void (TMainWindow::*Method)()) {
        return [this, Method] { RunHandler([this, Method] { (this->*Method)(); }); };
    };
    connect(RefreshButton, &QToolButton::clicked, this, handler(&TMainWindow::RefreshTree));
    connect(CheckAllButton, &QToolButton::clicked, this, handler(&TMainWindow::CheckAllLinks));
    connect(ExitButton, &QToolButton::clicked, this, handler(&TMainWindow::ExitProgram));
    connect(GoButton, &QToolButton::clicked, this, handler(&TMainWindow::GoToAddress));
    connect(AddressBar, &QLineEdit::textChanged, this, handler(&TMainWindow::AddressBarChanged));
    connect(SaveDataButton, &QPushButton::clicked, this, handler(&TMainWindow::SaveSnapshot));
    connect(LoadDataButton, &QPushButton::clicked, this,
            handler(&TMainWindow::LoadSnapshotIntoTree));
    connect(UrlEditOkButton, &QToolButton::clicked, this, handler(&TMainWindow::AcceptUrlEdit));
    connect(UrlEditCancelButton, &QToolButton::clicked, this, handler(&TMainWindow::CancelUrlEdit));
    connect(HelpCloseButton, &QToolButton::clicked, this, handler(&TMainWindow::CloseHelp));

    const std::pair<QAction*, void (TMainWindow::*)()> entries[] = {
        {RenameAction, &TMainWindow::RenameSelected},
        {DeleteAction, &TMainWindow::DeleteSelected},
        {CopyAddressAction, &TMainWindow::CopyAddress},
        {EditAddressAction, &TMainWindow::EditAddress},
        {CheckLinksAction, &TMainWindow::CheckSelectedLinks},
        {ExpandNodeAction, &TMainWindow::ExpandNodeBelow},
        {ExpandFullAction, &TMainWindow::ExpandNodeFull},
        {CheckAllAction, &TMainWindow::CheckAllLinks},
        {StopChecksAction, &TMainWindow::StopChecks},
        {SelectBrokenAction, &TMainWindow::SelectBrokenLinks},
        {SelectDuplicatesAction, &TMainWindow::SelectDuplicateLinks},
        {ApplyMovedAction, &TMainWindow::ApplyMovedToSelection},
        {SaveReportAction, &TMainWindow::SaveReport},
        {HelpAction, &TMainWindow::ShowHelp},
        {AboutAction, &TMainWindow::ShowAbout},
        {ExitAction, &TMainWindow::ExitProgram},
    };
    // A checkable entry flips its own mark when chosen, but the marks belong to the check
    // runs: the flip is undone before the handler looks at the mark.
    for (QAction* mark : {CheckLinksAction, CheckAllAction})
        connect(mark, &QAction::triggered, this, [mark](bool Checked) {
            const QSignalBlocker quiet(mark);
            mark->setChecked(!Checked);
        });
    for (const auto& [action, method] : entries)
        connect(action, &QAction::triggered, this, handler(method));
    connect(OpenInBrowserAction, &QAction::triggered, this,
            [this] { RunHandler([this] { TreeDoubleClicked(Tree); }); });

    Tree->OnChange = [this](void* Sender, TMSTreeNode* Node) {
        RunHandler([&] { TreeSelectionChanged(Sender, Node); });
    };
    Tree->OnExpanding = [this](void* Sender, TMSTreeNode* Node, bool& Allow) {
        RunHandler([&] { TreeExpanding(Sender, Node, Allow); });
    };
    Tree->OnEdited = [this](void* Sender, TMSTreeNode* Node, std::string& S) {
        RunHandler([&] { TreeNodeRenamed(Sender, Node, S); });
    };
    Tree->OnDragOver = [this](void* Sender, QObject* Source, int X, int Y, TDragState State,
                              bool& Accept) {
        RunHandler([&] { TreeDragOver(Sender, Source, X, Y, State, Accept); });
    };
    Tree->OnDragDrop = [this](void* Sender, QObject* Source, int X, int Y) {
        RunHandler([&] { TreeDragDrop(Sender, Source, X, Y); });
    };
    Tree->OnMouseDown = [this](void* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        RunHandler([&] { TreeMouseDown(Sender, Button, Shift, X, Y); });
    };
    Tree->OnMouseMove = [this](void* Sender, TShiftState Shift, int X, int Y) {
        RunHandler([&] { TreeMouseMove(Sender, Shift, X, Y); });
    };
    Tree->OnDblClick = [this](void* Sender) { RunHandler([&] { TreeDoubleClicked(Sender); }); };
    Tree->OnRowHint = [this](void* Sender, TMSTreeNode* Node, std::string& Hint) {
        RunHandler([&] { TreeRowHint(Sender, Node, Hint); });
    };
    Tree->OnKeyDown = [this](void* /*Sender*/, int& Key, TShiftState Shift) {
        // The Delete key asks the same question as the menu entry; in the label editor it
        // stays a key of the text.
        if (Key == Qt::Key_Delete && Shift == 0 && !Tree->IsEditing()) {
            Key = 0;
            RunHandler([this] { DeleteSelected(); });
        }
    };

    // The address editor by keyboard: Return is "ok", Escape "cancel".
    connect(UrlEditField, &QLineEdit::returnPressed, this, handler(&TMainWindow::AcceptUrlEdit));
    auto* cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), UrlEditField);
    cancelKey->setContext(Qt::WidgetShortcut);
    connect(cancelKey, &QShortcut::activated, this, handler(&TMainWindow::CancelUrlEdit));

    FPanelDrag->Watch(HelpCaption, [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
        RunHandler([&] { HelpCaptionMouseDown(HelpCaption, Button, Shift, X, Y); });
    });
    FPanelDrag->Watch(UrlEditCaption, [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
        RunHandler([&] { UrlEditCaptionMouseDown(UrlEditCaption, Button, Shift, X, Y); });
    });

    connect(Toolbar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ShowWindowMenu(Toolbar->mapToGlobal(Pos)); });
    auto* windowMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(windowMenuKey, &QShortcut::activated, this,
            [this] { ShowWindowMenu(mapToGlobal(QPoint(0, 0))); });
}

// ---------------------------------------------------------------------------------------------
// Creation, show, size, close

void TMainWindow::SetUpControls() {
    // The tree shows no tooltip for rows whose text is cut off.
    Tree->SetToolTips(!Tree->ToolTips());
    Tree->SetImages(TreeImages);
    AddShellIcons();
    FStartingUp = true;

    QAction* closeSeparator = WindowMenu->actions().value(5);
    auto* separator = new QAction(WindowMenu);
    separator->setSeparator(true);
    WindowMenu->insertAction(closeSeparator, separator);
    QAction* donations = new QAction("Donations...", WindowMenu);
    QAction* about = new QAction("&About...", WindowMenu);
    WindowMenu->insertAction(closeSeparator, donations);
    WindowMenu->insertAction(closeSeparator, about);
    connect(donations, &QAction::triggered, this, [this] { PostSysCommand(idDonations); });
    connect(about, &QAction::triggered, this, [this] { PostSysCommand(idAbout); });

    FAppMessageHook = std::make_unique<TAppMessageHook>(*this);

    const int editHeight = UrlEditField->height();
    UrlEditPanel->resize(UrlEditCaption->width() + UrlEditField->width() +
                             UrlEditOkButton->width() + UrlEditCancelButton->width() + 4,
                         editHeight + 5);
    UrlEditCaption->resize(UrlEditCaption->width(), editHeight + 1);
    UrlEditPanel->move(ParkedLeft(), UrlEditPanel->y());
    HelpPanel->move(ParkedLeft(), HelpPanel->y());
    ParkFocus(UrlEditPanel);
    ParkFocus(HelpPanel);
}

void TMainWindow::AddShellIcons() {
    for (int index = 4; index < TreeImageCount; ++index)
        TreeImages->AddIcon(TreeImage(index));
}

void TMainWindow::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (Event->spontaneous() || FShown)
        return;
    FShown = true;
    SetSizeLimits(); // now on the screen it is shown on
    RunHandler([this] { LoadAtStart(); });
}

void TMainWindow::LoadAtStart() {
    FStore->SetFavoritesPath(FindFavoritesPath(FFavoritesChoice));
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
    for (const std::string& file : {SnapshotPath(), StatusPath(), ReasonsPath()})
        RemoveStaleTempFiles(file); // left by a close that was cut short
    if (FileExists(SnapshotPath())) {
        LoadSnapshotIntoTree();
        FStore->LoadStatus(StatusPath());
        FStatusFileRead = true;
        // A reasons file that cannot be read is reported and left out; the start goes on.
        RunHandler([this] { FStore->LoadReasons(ReasonsPath()); });
        CountIntoTitle();
    } else {
        RefreshTree();
    }
    FStartingUp = false;
    Tree->setFocus(); // arrows, the Menu key and Delete work in the tree at once
}

bool TMainWindow::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == ClientArea && Event->type() == QEvent::Resize)
        AlignControls();
    return QMainWindow::eventFilter(Watched, Event);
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
    StatusPanels[0]->setFixedWidth(std::max(0, frameGeometry().width() - 90));
    SaveDataButton->move(ClientArea->width() + 102, SaveDataButton->y());
    LoadDataButton->move(ClientArea->width() + 102, LoadDataButton->y());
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
    FStore->Close({SnapshotPath(), StatusPath(), FStatusFileRead, ReasonsPath()},
                  [](const std::function<void()>& Step) { RunHandler(Step); });
    // What workers still report has nowhere to go; those still testing are told to give up.
    FCheckDispatcher->Close();
}

void TMainWindow::ExitProgram() {
    close();
}

void TMainWindow::KeyReleased(int& Key, TShiftState /*Shift*/) {
    RepaintButtons(Key);
}

void TMainWindow::RepaintButtons(int Key) {
    if (Key != Qt::Key_Tab && Key != Qt::Key_Backtab && Key != Qt::Key_Alt)
        return;
    SaveDataButton->update();
    LoadDataButton->update();
}

void TMainWindow::ParkFocus(QWidget* Panel) {
    const bool hadFocus = Panel->isAncestorOf(QApplication::focusWidget());
    for (QWidget* field : Panel->findChildren<QWidget*>())
        if (field->focusPolicy() != Qt::NoFocus)
            field->setFocusPolicy(Qt::NoFocus);
    if (hadFocus)
        Tree->setFocus(Qt::OtherFocusReason);
}

int TMainWindow::ParkedLeft() const {
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    return (where ? where->geometry().width() : 0) + frameGeometry().width();
}

// ---------------------------------------------------------------------------------------------
// The window menu and the message hook

void TMainWindow::ShowWindowMenu(const QPoint& GlobalPos) {
    WindowMenu->popup(GlobalPos);
}

void TMainWindow::PostSysCommand(int Command) {
    QCoreApplication::postEvent(this, new TSysCommandEvent(Command));
}

bool TMainWindow::event(QEvent* Event) {
    if (Event->type() == TSysCommandEvent::EventType())
        return true; // the message hook has seen it; nothing else acts on it
    return QMainWindow::event(Event);
}

void TMainWindow::AppMessage(const TMsg& Msg, bool& /*Handled*/) {
    if (Msg.Message != WM_SYSCOMMAND)
        return;
    if (Msg.WParam == idAbout)
        AboutAction->trigger();
    else if (Msg.WParam == idDonations)
        OpenAddress(DonationPage);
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
    ExpandAction->setEnabled(!link);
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

TListingState TMainWindow::ListingState() const {
    return {FStartingUp, FCheckDispatcher->CheckAllMarked(), FCheckDispatcher->CheckLinkMarked()};
}

void TMainWindow::RefreshTree() {
    FStore->Refresh(ListingState());
    if (TMSTreeNode* top = Tree->TopItem()) {
        Tree->SetSelected(top);
        top->SetExpanded(true);
    }
    CountIntoTitle();
}

void TMainWindow::TreeExpanding(void* /*Sender*/, TMSTreeNode* Node, bool& /*AllowExpansion*/) {
    if (FCheckDispatcher->CheckAllMarked())
        return; // every folder is listed already
    TWaitCursor wait(Tree);
    FStore->ListOnExpanding(Node, ListingState());
}

// ---------------------------------------------------------------------------------------------
// The data files

void TMainWindow::SaveSnapshot() {
    SaveSnapshotFile(Tree->Items(), SnapshotPath());
}

void TMainWindow::LoadSnapshotIntoTree() {
    if (!FStore->LoadSnapshot(SnapshotPath()))
        return;
    if (TMSTreeNode* top = Tree->TopItem()) {
        Tree->SetSelected(top);
        top->SetExpanded(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Help and About

void TMainWindow::ShowHelp() {
    // Built anew each time, so it is always the same nine lines.
    HelpText->setText(HelpLines[0]);
    for (int line = 1; line < 9; ++line)
        HelpText->setText(HelpText->text() + HelpLineSeparator + HelpLines[line]);
    QPalette palette = HelpText->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    HelpText->setPalette(palette);
    HelpPanel->move(ShownLeft, HelpPanel->y());
    HelpPanel->raise();
}

void TMainWindow::CloseHelp() {
    HelpPanel->move(ParkedLeft(), HelpPanel->y());
    ParkFocus(HelpPanel);
}

void TMainWindow::HelpCaptionMouseDown(void* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/,
                                       int /*X*/, int Y) {
    if (Button == mbLeft && Y <= HelpCaption->height())
        BeginPanelDrag(HelpPanel);
}

void TMainWindow::BeginPanelDrag(QWidget* Panel) {
    FPanelDrag->Begin(Panel);
}

void TMainWindow::ShowAbout() {
    AboutBox = new TAboutBox(this); // the window owns it; a click on it releases it earlier
    AboutBox->exec();
}
