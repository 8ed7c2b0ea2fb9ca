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

// Counts the Favorites folder into the window's title. An ordinary folder is counted at once;
// a large or odd one goes on behind the window, whose title gets the number when it ends.
void CountIntoTitle(TForm1& Form) {
    TItemCounter& counter = Form.Store().Counter();
    counter.Start(Form.Store().FavoritesPath(), [&Form](int Count) {
        Form.setWindowTitle(QString::fromStdString(BookmarksCaption(Count)));
    });
    counter.Wait(QuickCount);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Making the window

TForm1::TForm1(QWidget* Parent, std::string DataFolder, TProbeParams Probe)
    : QMainWindow(Parent), FDataFolder(DataFolder.empty() ? ::DataFolder() : std::move(DataFolder)),
      FPanelDrag(std::make_unique<TPanelDrag>()) {
    setObjectName("Form1");
    setWindowTitle("Bookmarks");
    CreateControls();
    CreateMenus();
    ConnectEvents();
    FStore = std::make_unique<TFavoritesStore>(TreeView1->Items());
    CreateCheckDispatcher(std::move(Probe));
    resize(DesignClientWidth, DesignClientHeight);
    SetSizeLimits();
    SetFavoritesChoice({});
    SetReportFileChoice({});
    RunHandler([this] { FormCreate(); });
}

void TForm1::SetFavoritesChoice(TFavoritesChoice Choice) {
    FFavoritesChoice = std::move(Choice);
    if (!FFavoritesChoice.ChooseFolder)
        FFavoritesChoice.ChooseFolder = FolderChooser(this);
}

void TForm1::SetSizeLimits() {
    // The user cannot make the window smaller than its design size, nor larger than the screen.
    setMinimumSize(DesignClientWidth, DesignClientHeight);
    if (const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen())
        setMaximumSize(where->geometry().size());
}

TForm1::~TForm1() = default;

namespace {

// Without a known folder of the executable the data files go to the working folder, never to
// the root of the file system.
std::string InFolder(const std::string& Folder, const char* Name) {
    return Folder.empty() ? std::string(Name) : Folder + "/" + Name;
}

} // namespace

std::string TForm1::SnapshotPath() const {
    return InFolder(FDataFolder, SnapshotFileName);
}

std::string TForm1::StatusPath() const {
    return InFolder(FDataFolder, StatusFileName);
}

std::string TForm1::ReasonsPath() const {
    return InFolder(FDataFolder, ReasonsFileName);
}

void TForm1::CreateControls() {
    setFont(PixelFont(font(), FontPixels));
    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    ClientArea->installEventFilter(this);
    setCentralWidget(ClientArea);

    Panel_mnu = new QFrame(ClientArea);
    Panel_mnu->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel_mnu->setContextMenuPolicy(Qt::CustomContextMenu);
    Button1 = FlatButton(Panel_mnu, "refresh", {3, 2, 54, 23});
    Button2 = FlatButton(Panel_mnu, "chk all", {57, 2, 52, 23});
    Button3 = FlatButton(Panel_mnu, "exit", {109, 2, 37, 23});
    for (QToolButton* button : {Button1, Button2, Button3})
        button->setFont(PixelFont(font(), ToolbarFontPixels));
    Edit_url = new QLineEdit(Panel_mnu);
    Edit_url->setGeometry(152, 4, 100, 19);
    Button4 = FlatButton(Panel_mnu, "go", {200, 4, 19, 19});
    Button4->setToolTip("Open in web browser ...");
    Button4->setEnabled(false);

    TreeView1 = new TMSTreeView(ClientArea);
    TreeView1->setObjectName("TreeView1");
    TreeView1->SetDragMode(dmAutomatic);
    TreeView1->SetIndent(19);
    TreeView1->SetMultiSelect(true);
    TreeView1->SetCtl3D(false);
    TreeView1->SetShowHint(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(StatusBar1);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken); // texts go in by SetPlainText
    }
    StatusPanels[0]->setFixedWidth(380);
    StatusBar1->addWidget(StatusPanels[0]);
    StatusBar1->addWidget(StatusPanels[1], 1);

    // Pressed by the program only, yet reachable with Tab: they lie beyond the right edge.
    Button_save = new QPushButton("save data", ClientArea);
    Button_load = new QPushButton("load data", ClientArea);
    Button_save->setGeometry(DesignClientWidth + 102, 40, 75, 25);
    Button_load->setGeometry(DesignClientWidth + 102, 72, 75, 25);
    for (QPushButton* button : {Button_save, Button_load})
        button->setAutoDefault(true); // Enter runs it, as Space does

    Panel_url_edit = FloatingPanel(ClientArea);
    Label_url_edit_capt = CaptionStrip(Panel_url_edit);
    Edit_add_url = new QLineEdit(Panel_url_edit);
    Button_edit_ok = FlatButton(Panel_url_edit, "ok", {});
    Button_edit_cancel = FlatButton(Panel_url_edit, "cancel", {});
    const int editHeight = Edit_add_url->sizeHint().height();
    Label_url_edit_capt->setGeometry(2, 2, 13, editHeight);
    Edit_add_url->setGeometry(15, 2, 302, editHeight);
    Button_edit_ok->setGeometry(317, 2, 28, editHeight);
    Button_edit_cancel->setGeometry(345, 2, 44, editHeight);

    Panel_help = FloatingPanel(ClientArea);
    Panel_help->setGeometry(0, 208, 417, 137);
    Label_help_capt = CaptionStrip(Panel_help);
    Label_help_capt->setGeometry(2, 2, 13, 132);
    Label_help = new THelpLabel("Label_help", Panel_help);
    Label_help->setGeometry(20, 8, 390, 121);
    Label_help->setWordWrap(true);
    Label_help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label_help->setAutoFillBackground(true);
    QPalette helpPalette = Label_help->palette();
    helpPalette.setColor(QPalette::Window, helpPalette.color(QPalette::Button));
    Label_help->setPalette(helpPalette);
    SpeedButton1 = FlatButton(Panel_help, "close", {356, 108, 49, 17});

    // Screen readers name every control; buttons and the help text name themselves.
    const std::pair<QWidget*, const char*> names[] = {
        {Panel_mnu, "Toolbar"},
        {Edit_url, "Address"},
        {TreeView1, "Favorites"},
        {StatusPanels[0], "Address under the pointer"},
        {StatusPanels[1], "Status"},
        {Panel_url_edit, "Edit url"},
        {Label_url_edit_capt, "Move the url editor"},
        {Edit_add_url, "New address"},
        {Panel_help, "Help"},
        {Label_help_capt, "Move the help panel"},
        {Label_help, "Help text"},
    };
    for (const auto& [widget, name] : names)
        widget->setAccessibleName(name);
    TreeView1->OnGetAccessibleDescription = [](const TMSTreeNode* Node) {
        return QString(LinkImageWords(Node->ImageIndex()));
    };

    // The four pictures stored with the window; creation adds the rest.
    ImageList1 = new TImageList(this, TreeImageSize, TreeImageSize);
    ImageList1->SetBkColor(Qt::white);
    for (int index = 0; index < 4; ++index)
        ImageList1->AddIcon(TreeImage(index));
}

void TForm1::CreateMenus() {
    PopupMenu1 = new QMenu(this);
    QMenu* item = PopupMenu1->addMenu("&Item ...");
    Pop1_Bookmark = item->menuAction();
    Pop1_Rename = item->addAction("&Rename");
    Pop1_Delete = item->addAction("&Delete");
    Pop1_Copy = item->addAction("&Copy link");
    Pop1_sep4 = item->addSeparator();
    Pop1_Editurl = item->addAction("&Edit url ...");
    Pop1_Checklink = PopupMenu1->addAction("&Check link(s)");
    Pop1_Openinbrowser = PopupMenu1->addAction("&Browse url");
    Pop1_sep1 = PopupMenu1->addSeparator();
    QMenu* expand = PopupMenu1->addMenu("Ex&pand ...");
    Pop1_Expand = expand->menuAction();
    Pop1_Expandnode = expand->addAction("Ex&pand node");
    Pop1_Expandfull = expand->addAction("Expand node &full");
    Pop1_sep2 = PopupMenu1->addSeparator();
    Pop1_Checkall = PopupMenu1->addAction("Chec&k all links");
    Pop1_Stopcheck = PopupMenu1->addAction("&Stop checking");
    Pop1_Selectbroken = PopupMenu1->addAction("Select broken &links");
    Pop1_Selectduplicates = PopupMenu1->addAction("Select &duplicates");
    Pop1_Applymoved = PopupMenu1->addAction("Apply &moved addresses");
    Pop1_Savereport = PopupMenu1->addAction("Save report...");
    Pop1_sep3 = PopupMenu1->addSeparator();
    Pop1_Help = PopupMenu1->addAction("&Help ...");
    Pop1_About = PopupMenu1->addAction("&About ...");
    Pop1_Exit = PopupMenu1->addAction("E&xit");
    // Their check marks are the busy marks of the two kinds of check run.
    Pop1_Checklink->setCheckable(true);
    Pop1_Checkall->setCheckable(true);
    TreeView1->SetPopupMenu(PopupMenu1);

    // A right click on the address bar shows nothing at all (and does not reach the toolbar's
    // window menu).
    Edit_url->setContextMenuPolicy(Qt::PreventContextMenu);

    // The window menu as the system makes it; creation adds the program's two entries.
    SystemMenu = new QMenu(this);
    QAction* restore = SystemMenu->addAction("&Restore", this, [this] { showNormal(); });
    SystemMenu->addAction("&Move", this, [this] {
        if (windowHandle())
            windowHandle()->startSystemMove();
    });
    SystemMenu->addAction("&Size", this, [this] {
        if (windowHandle())
            windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    });
    SystemMenu->addAction("Mi&nimize", this, [this] { showMinimized(); });
    QAction* maximize = SystemMenu->addAction("Ma&ximize", this, [this] { showMaximized(); });
    SystemMenu->addSeparator();
    SystemMenu->addAction("&Close\tAlt+F4", this, [this] { close(); });
    connect(SystemMenu, &QMenu::aboutToShow, this, [this, restore, maximize] {
        restore->setEnabled(isMaximized() || isMinimized());
        maximize->setEnabled(!isMaximized());
    });
}

void TForm1::ConnectEvents() {
    const auto handler = [this](void (TForm1::*Method)()) {
        return [this, Method] { RunHandler([this, Method] { (this->*Method)(); }); };
    };
    connect(Button1, &QToolButton::clicked, this, handler(&TForm1::Button1Click));
    connect(Button2, &QToolButton::clicked, this, handler(&TForm1::Button2Click));
    connect(Button3, &QToolButton::clicked, this, handler(&TForm1::Button3Click));
    connect(Button4, &QToolButton::clicked, this, handler(&TForm1::Button4Click));
    connect(Edit_url, &QLineEdit::textChanged, this, handler(&TForm1::Edit_urlChange));
    connect(Button_save, &QPushButton::clicked, this, handler(&TForm1::Button_saveClick));
    connect(Button_load, &QPushButton::clicked, this, handler(&TForm1::Button_loadClick));
    connect(Button_edit_ok, &QToolButton::clicked, this, handler(&TForm1::Button_edit_okClick));
    connect(Button_edit_cancel, &QToolButton::clicked, this,
            handler(&TForm1::Button_edit_cancelClick));
    connect(SpeedButton1, &QToolButton::clicked, this, handler(&TForm1::SpeedButton1Click));

    const std::pair<QAction*, void (TForm1::*)()> entries[] = {
        {Pop1_Rename, &TForm1::Pop1_RenameClick},
        {Pop1_Delete, &TForm1::Pop1_DeleteClick},
        {Pop1_Copy, &TForm1::Pop1_CopyClick},
        {Pop1_Editurl, &TForm1::Pop1_EditurlClick},
        {Pop1_Checklink, &TForm1::Pop1_ChecklinkClick},
        {Pop1_Expandnode, &TForm1::Pop1_ExpandnodeClick},
        {Pop1_Expandfull, &TForm1::Pop1_ExpandfullClick},
        {Pop1_Checkall, &TForm1::Button2Click},
        {Pop1_Stopcheck, &TForm1::Pop1_StopcheckClick},
        {Pop1_Selectbroken, &TForm1::Pop1_SelectbrokenClick},
        {Pop1_Selectduplicates, &TForm1::Pop1_SelectduplicatesClick},
        {Pop1_Applymoved, &TForm1::Pop1_ApplymovedClick},
        {Pop1_Savereport, &TForm1::Pop1_SavereportClick},
        {Pop1_Help, &TForm1::Pop1_HelpClick},
        {Pop1_About, &TForm1::Pop1_AboutClick},
        {Pop1_Exit, &TForm1::Button3Click},
    };
    // A checkable entry flips its own mark when chosen, but the marks belong to the check
    // runs: the flip is undone before the handler looks at the mark.
    for (QAction* mark : {Pop1_Checklink, Pop1_Checkall})
        connect(mark, &QAction::triggered, this, [mark](bool Checked) {
            const QSignalBlocker quiet(mark);
            mark->setChecked(!Checked);
        });
    for (const auto& [action, method] : entries)
        connect(action, &QAction::triggered, this, handler(method));
    connect(Pop1_Openinbrowser, &QAction::triggered, this,
            [this] { RunHandler([this] { TreeView1DblClick(TreeView1); }); });

    TreeView1->OnChange = [this](void* Sender, TMSTreeNode* Node) {
        RunHandler([&] { TreeView1Change(Sender, Node); });
    };
    TreeView1->OnExpanding = [this](void* Sender, TMSTreeNode* Node, bool& Allow) {
        RunHandler([&] { TreeView1Expanding(Sender, Node, Allow); });
    };
    TreeView1->OnEdited = [this](void* Sender, TMSTreeNode* Node, std::string& S) {
        RunHandler([&] { TreeView1Edited(Sender, Node, S); });
    };
    TreeView1->OnDragOver = [this](void* Sender, QObject* Source, int X, int Y, TDragState State,
                                   bool& Accept) {
        RunHandler([&] { TreeView1DragOver(Sender, Source, X, Y, State, Accept); });
    };
    TreeView1->OnDragDrop = [this](void* Sender, QObject* Source, int X, int Y) {
        RunHandler([&] { TreeView1DragDrop(Sender, Source, X, Y); });
    };
    TreeView1->OnMouseDown = [this](void* Sender, TMouseButton Button, TShiftState Shift, int X,
                                    int Y) {
        RunHandler([&] { TreeView1MouseDown(Sender, Button, Shift, X, Y); });
    };
    TreeView1->OnMouseMove = [this](void* Sender, TShiftState Shift, int X, int Y) {
        RunHandler([&] { TreeView1MouseMove(Sender, Shift, X, Y); });
    };
    TreeView1->OnDblClick = [this](void* Sender) {
        RunHandler([&] { TreeView1DblClick(Sender); });
    };
    TreeView1->OnRowHint = [this](void* Sender, TMSTreeNode* Node, std::string& Hint) {
        RunHandler([&] { TreeView1RowHint(Sender, Node, Hint); });
    };
    TreeView1->OnKeyDown = [this](void* /*Sender*/, int& Key, TShiftState Shift) {
        // The Delete key asks the same question as the menu entry; in the label editor it
        // stays a key of the text.
        if (Key == Qt::Key_Delete && Shift == 0 && !TreeView1->IsEditing()) {
            Key = 0;
            RunHandler([this] { Pop1_DeleteClick(); });
        }
    };

    // The address editor by keyboard: Return is "ok", Escape "cancel".
    connect(Edit_add_url, &QLineEdit::returnPressed, this, handler(&TForm1::Button_edit_okClick));
    auto* cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), Edit_add_url);
    cancelKey->setContext(Qt::WidgetShortcut);
    connect(cancelKey, &QShortcut::activated, this, handler(&TForm1::Button_edit_cancelClick));

    FPanelDrag->Watch(
        Label_help_capt, [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
            RunHandler([&] { Label_help_captMouseDown(Label_help_capt, Button, Shift, X, Y); });
        });
    FPanelDrag->Watch(Label_url_edit_capt, [this](TMouseButton Button, TShiftState Shift, int X,
                                                  int Y) {
        RunHandler([&] { Label_url_edit_captMouseDown(Label_url_edit_capt, Button, Shift, X, Y); });
    });

    connect(Panel_mnu, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ShowSystemMenu(Panel_mnu->mapToGlobal(Pos)); });
    auto* windowMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(windowMenuKey, &QShortcut::activated, this,
            [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

// ---------------------------------------------------------------------------------------------
// Creation, show, size, close

void TForm1::FormCreate() {
    // The tree shows no tooltip for rows whose text is cut off.
    TreeView1->SetToolTips(!TreeView1->ToolTips());
    TreeView1->SetImages(ImageList1);
    AddShellIcons();
    FStartingUp = true;

    QAction* closeSeparator = SystemMenu->actions().value(5);
    auto* separator = new QAction(SystemMenu);
    separator->setSeparator(true);
    SystemMenu->insertAction(closeSeparator, separator);
    QAction* donations = new QAction("Donations...", SystemMenu);
    QAction* about = new QAction("&About...", SystemMenu);
    SystemMenu->insertAction(closeSeparator, donations);
    SystemMenu->insertAction(closeSeparator, about);
    connect(donations, &QAction::triggered, this, [this] { PostSysCommand(idDonations); });
    connect(about, &QAction::triggered, this, [this] { PostSysCommand(idAbout); });

    FAppMessageHook = std::make_unique<TAppMessageHook>(*this);

    const int editHeight = Edit_add_url->height();
    Panel_url_edit->resize(Label_url_edit_capt->width() + Edit_add_url->width() +
                               Button_edit_ok->width() + Button_edit_cancel->width() + 4,
                           editHeight + 5);
    Label_url_edit_capt->resize(Label_url_edit_capt->width(), editHeight + 1);
    Panel_url_edit->move(ParkedLeft(), Panel_url_edit->y());
    Panel_help->move(ParkedLeft(), Panel_help->y());
    ParkFocus(Panel_url_edit);
    ParkFocus(Panel_help);
}

void TForm1::AddShellIcons() {
    for (int index = 4; index < TreeImageCount; ++index)
        ImageList1->AddIcon(TreeImage(index));
}

void TForm1::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (Event->spontaneous() || FShown)
        return;
    FShown = true;
    SetSizeLimits(); // now on the screen it is shown on
    RunHandler([this] { FormShow(); });
}

void TForm1::FormShow() {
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
        Button_loadClick();
        FStore->LoadStatus(StatusPath());
        FStatusFileRead = true;
        // A reasons file that cannot be read is reported and left out; the start goes on.
        RunHandler([this] { FStore->LoadReasons(ReasonsPath()); });
        CountIntoTitle(*this);
    } else {
        Button1Click();
    }
    FStartingUp = false;
    TreeView1->setFocus(); // arrows, the Menu key and Delete work in the tree at once
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == ClientArea && Event->type() == QEvent::Resize)
        AlignControls();
    return QMainWindow::eventFilter(Watched, Event);
}

void TForm1::AlignControls() {
    const int width = ClientArea->width();
    Panel_mnu->setGeometry(0, 0, width, ToolbarHeight);
    TreeView1->setGeometry(0, ToolbarHeight, width,
                           std::max(0, ClientArea->height() - ToolbarHeight));
    // The floating panels and the hidden buttons lie above the tree.
    for (QWidget* above :
         {static_cast<QWidget*>(Panel_url_edit), static_cast<QWidget*>(Panel_help)})
        above->raise();
}

void TForm1::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    AlignControls();
    RunHandler([this] { FormResize(); });
}

void TForm1::FormResize() {
    if (width() < NarrowestWidth)
        resize(NarrowestWidth, height());
    Edit_url->resize(Panel_mnu->width() - 174, Edit_url->height());
    Button4->move(ClientArea->width() - 22, Button4->y());
    StatusPanels[0]->setFixedWidth(std::max(0, frameGeometry().width() - 90));
    Button_save->move(ClientArea->width() + 102, Button_save->y());
    Button_load->move(ClientArea->width() + 102, Button_load->y());
}

void TForm1::closeEvent(QCloseEvent* Event) {
    if (!FEnding && !FClosed) {
        FClosed = true;
        RunHandler([this] { FormClose(); });
    }
    Event->accept();
}

void TForm1::FormClose() {
    // Each step stands on its own: a data file that cannot be written is reported, the other
    // one is still written, and the window closes all the same.
    RunHandler([this] { Pop1_StopcheckClick(); });
    FStore->Close({SnapshotPath(), StatusPath(), FStatusFileRead, ReasonsPath()},
                  [](const std::function<void()>& Step) { RunHandler(Step); });
    // What workers still report has nowhere to go; those still testing are told to give up.
    FCheckDispatcher->Close();
}

void TForm1::Button3Click() {
    close();
}

void TForm1::FormKeyUp(int& Key, TShiftState /*Shift*/) {
    RepaintButtons(Key);
}

void TForm1::RepaintButtons(int Key) {
    if (Key != Qt::Key_Tab && Key != Qt::Key_Backtab && Key != Qt::Key_Alt)
        return;
    Button_save->update();
    Button_load->update();
}

void TForm1::ParkFocus(QWidget* Panel) {
    const bool hadFocus = Panel->isAncestorOf(QApplication::focusWidget());
    for (QWidget* field : Panel->findChildren<QWidget*>())
        if (field->focusPolicy() != Qt::NoFocus)
            field->setFocusPolicy(Qt::NoFocus);
    if (hadFocus)
        TreeView1->setFocus(Qt::OtherFocusReason);
}

int TForm1::ParkedLeft() const {
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    return (where ? where->geometry().width() : 0) + frameGeometry().width();
}

// ---------------------------------------------------------------------------------------------
// The window menu and the message hook

void TForm1::ShowSystemMenu(const QPoint& GlobalPos) {
    SystemMenu->popup(GlobalPos);
}

void TForm1::PostSysCommand(int Command) {
    QCoreApplication::postEvent(this, new TSysCommandEvent(Command));
}

bool TForm1::event(QEvent* Event) {
    if (Event->type() == TSysCommandEvent::EventType())
        return true; // the message hook has seen it; nothing else acts on it
    return QMainWindow::event(Event);
}

void TForm1::AppMessage(const TMsg& Msg, bool& /*Handled*/) {
    if (Msg.Message != WM_SYSCOMMAND)
        return;
    if (Msg.WParam == idAbout)
        Pop1_About->trigger();
    else if (Msg.WParam == idDonations)
        OpenAddress(DonationPage);
}

// ---------------------------------------------------------------------------------------------
// The selection and the address bar

void TForm1::TreeView1Change(void* /*Sender*/, TMSTreeNode* Node) {
    if (!TreeView1->Selected() || !Node)
        return;
    Edit_url->setText(QString::fromStdString(FStore->ReadURL(Node)));
    if (!IsFolderNode(Node))
        Node->SetImageIndex(Node->SelectedIndex());
    const bool link = !IsFolderNode(Node);
    for (QAction* linkEntry : {Pop1_Openinbrowser, Pop1_Editurl, Pop1_Copy, Pop1_Checklink})
        linkEntry->setEnabled(link);
    Pop1_Expand->setEnabled(!link);
    Pop1_Stopcheck->setEnabled(FCheckDispatcher->CheckAllMarked() ||
                               FCheckDispatcher->CheckLinkMarked());
    Button_edit_cancelClick();
    Panel_url_edit->move(Panel_url_edit->x(), QCursor::pos().y() - y() - Panel_mnu->height() / 2);
    ShowSelectedReason();
}

void TForm1::Edit_urlChange() {
    Button4->setEnabled(!Edit_url->text().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Loading the tree

TListingState TForm1::ListingState() const {
    return {FStartingUp, FCheckDispatcher->CheckAllMarked(), FCheckDispatcher->CheckLinkMarked()};
}

void TForm1::Button1Click() {
    FStore->Refresh(ListingState());
    if (TMSTreeNode* top = TreeView1->TopItem()) {
        TreeView1->SetSelected(top);
        top->SetExpanded(true);
    }
    CountIntoTitle(*this);
}

void TForm1::TreeView1Expanding(void* /*Sender*/, TMSTreeNode* Node, bool& /*AllowExpansion*/) {
    if (FCheckDispatcher->CheckAllMarked())
        return; // every folder is listed already
    TWaitCursor wait(TreeView1);
    FStore->ListOnExpanding(Node, ListingState());
}

// ---------------------------------------------------------------------------------------------
// The data files

void TForm1::Button_saveClick() {
    SaveSnapshotFile(TreeView1->Items(), SnapshotPath());
}

void TForm1::Button_loadClick() {
    if (!FStore->LoadSnapshot(SnapshotPath()))
        return;
    if (TMSTreeNode* top = TreeView1->TopItem()) {
        TreeView1->SetSelected(top);
        top->SetExpanded(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Help and About

void TForm1::Pop1_HelpClick() {
    // Built anew each time, so it is always the same nine lines.
    Label_help->setText(HelpLines[0]);
    for (int line = 1; line < 9; ++line)
        Label_help->setText(Label_help->text() + HelpLineSeparator + HelpLines[line]);
    QPalette palette = Label_help->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    Label_help->setPalette(palette);
    Panel_help->move(ShownLeft, Panel_help->y());
    Panel_help->raise();
}

void TForm1::SpeedButton1Click() {
    Panel_help->move(ParkedLeft(), Panel_help->y());
    ParkFocus(Panel_help);
}

void TForm1::Label_help_captMouseDown(void* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/,
                                      int /*X*/, int Y) {
    if (Button == mbLeft && Y <= Label_help_capt->height())
        BeginPanelDrag(Panel_help);
}

void TForm1::BeginPanelDrag(QWidget* Panel) {
    FPanelDrag->Begin(Panel);
}

void TForm1::Pop1_AboutClick() {
    FormAbout = new TFormAbout(this); // the window owns it; a click on it releases it earlier
    FormAbout->exec();
}
