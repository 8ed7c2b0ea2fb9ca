// The main window's controls and menus as the window is made, and their wiring: each control's
// event goes to one handler, through the general error display.
#include "app/ErrorDisplay.h"
#include "app/HelpPanel.h"
#include "app/Icons.h"
#include "app/MainWindow.h"
#include "app/PanelDrag.h"
#include "core/LinkImage.h"
#include "core/VerdictWords.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolButton>
#include <QWindow>

namespace {

// Sizes are in pixels because the controls below sit at fixed pixel places: a point size would
// grow with the screen's resolution while the boxes around the texts stayed as they are.
constexpr int FontPixels = 11;
constexpr int ToolbarFontPixels = 13; // "refresh", "chk all", "exit"

// Takes the font by value, so the caller's copy is untouched. Family and weight stay; setting a
// pixel size replaces a point size the font had.
QFont PixelFont(QFont Font, int Pixels) {
    Font.setPixelSize(Pixels);
    return Font;
}

// The parent owns the button, and Place is in the parent's coordinates; an empty Place means the
// caller sets the geometry later. Without a focus policy a click leaves the keyboard focus where
// it was, so pressing "ok" does not first take it from the edit field.
QToolButton* FlatButton(QWidget* Parent, const QString& Text, const QRect& Place) {
    auto* button = new QToolButton(Parent);
    button->setText(Text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(Place);
    return button;
}

// A label without text, used as a small title bar to drag a panel by. A label does not paint its
// background by default, so without the auto fill the colour set here would not show.
QLabel* CaptionStrip(QWidget* Parent) {
    auto* strip = new QLabel(Parent);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    // This form of setColor writes the colour for every colour group, so the strip keeps the
    // active highlight colour when the window is inactive.
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, QPalette::Highlight));
    strip->setPalette(palette);
    strip->setCursor(Qt::SizeAllCursor);
    return strip;
}

// A child frame that lies over its siblings, not a window of its own. It must fill its background,
// or the controls beneath would show through between its own.
QFrame* FloatingPanel(QWidget* Parent) {
    auto* panel = new QFrame(Parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    return panel;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The controls

void TMainWindow::CreateClientArea() {
    // Child widgets inherit the window's font, so this one call sizes the text of each control
    // that is not given a font of its own.
    setFont(PixelFont(font(), FontPixels));
    // The other Create methods take ClientArea as the parent of their controls, so this has to run
    // before them: with a null parent a widget becomes a separate window. There is no layout here;
    // the children are placed by geometry.
    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    ClientArea->installEventFilter(this);
    setCentralWidget(ClientArea);
}

void TMainWindow::CreateToolbar() {
    Toolbar = new QFrame(ClientArea);
    Toolbar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A right click then arrives as a signal, which CreateWindowMenu connects to the window menu.
    // The buttons have no menu of their own and pass the click up, so it works over them too.
    Toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    // The three buttons touch: "refresh" covers 3 to 57, "chk all" 57 to 109 and "exit" 109 to
    // 146. Widening one means moving those after it.
    RefreshButton = FlatButton(Toolbar, "refresh", {3, 2, 54, 23});
    CheckAllButton = FlatButton(Toolbar, "chk all", {57, 2, 52, 23});
    ExitButton = FlatButton(Toolbar, "exit", {109, 2, 37, 23});
    for (QToolButton* button : {RefreshButton, CheckAllButton, ExitButton})
        button->setFont(PixelFont(font(), ToolbarFontPixels));
    AddressBar = new QLineEdit(Toolbar);
    AddressBar->setGeometry(152, 4, 100, 19);
    // A right click on the address bar shows nothing at all (and does not reach the toolbar's
    // window menu).
    AddressBar->setContextMenuPolicy(Qt::PreventContextMenu);
    GoButton = FlatButton(Toolbar, "go", {200, 4, 19, 19});
    GoButton->setToolTip("Open in web browser ...");
    // The address bar starts empty, so there is nothing to open yet.
    GoButton->setEnabled(false);
}

void TMainWindow::CreateTree() {
    Tree = new TMSTreeView(ClientArea);
    Tree->setObjectName("Tree");
    Tree->SetDragMode(dmAutomatic);
    Tree->SetIndent(19);
    Tree->SetMultiSelect(true);
    Tree->SetCtl3D(false);
    Tree->SetShowHint(false);
    // The row's picture is turned into words here, so that what a sighted user reads from the icon
    // also reaches a screen reader.
    Tree->OnGetAccessibleDescription = [](const TMSTreeNode* Node) {
        return QString(LinkImageWords(Node->ImageIndex()));
    };
    // The four pictures stored with the window; creation adds the rest.
    TreeImages = new TImageList(this, TreeImageSize, TreeImageSize);
    // Added in ascending order, so that a picture's place in the list agrees with the index
    // TreeImage knows it by.
    for (int index = 0; index < 4; ++index)
        TreeImages->AddIcon(TreeImage(index));
}

void TMainWindow::CreateStatusBar() {
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    setStatusBar(StatusBar);
    // The loop variable is a reference to the pointer, so the assignment fills the member array
    // itself; a plain copy would leave it unset.
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(StatusBar);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken); // texts go in by ShowStatusText
        // A label guesses the format by default, and a text such as "<b>news</b>" would be shown
        // as bold "news". Plain text shows it as it is written.
        panel->setTextFormat(Qt::PlainText);
    }
    // Whichever panel has no fixed width takes the rest of the bar (FitStatusPanels); the
    // address panel takes it whatever its own text's width.
    StatusPanels[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A fixed width wins over the stretch factors below: panel 0 stays at 380 pixels and panel 1
    // gets what is left.
    StatusPanels[0]->setFixedWidth(380);
    // Added as normal, not permanent, widgets: the bar hides these while showMessage has a text up
    // and shows them again after clearMessage. The check progress relies on that.
    StatusBar->addWidget(StatusPanels[0], 1);
    StatusBar->addWidget(StatusPanels[1], 1);
}

void TMainWindow::CreateHiddenButtons() {
    // Pressed by the program only; they lie beyond the right edge. The original design left them
    // in the Tab chain, where Space would rewrite the snapshot unseen: here they are hidden, so
    // that no key reaches them and screen readers do not announce them; click() still runs them.
    SaveDataButton = new QPushButton("save data", ClientArea);
    LoadDataButton = new QPushButton("load data", ClientArea);
    SaveDataButton->setGeometry(DesignClientWidth + HiddenButtonsLeft, 40, 75, 25);
    LoadDataButton->setGeometry(DesignClientWidth + HiddenButtonsLeft, 72, 75, 25);
    for (QPushButton* button : {SaveDataButton, LoadDataButton}) {
        button->setFocusPolicy(Qt::NoFocus);
        // Hidden explicitly, because a child that was never hidden appears together with its
        // parent when the window is first shown.
        button->setVisible(false);
    }
}

void TMainWindow::CreateUrlEditor() {
    UrlEditPanel = FloatingPanel(ClientArea);
    UrlEditCaption = CaptionStrip(UrlEditPanel);
    UrlEditField = new QLineEdit(UrlEditPanel);
    // No place yet for the two buttons: their height depends on the edit field, which is measured
    // first.
    UrlEditOkButton = FlatButton(UrlEditPanel, "ok", {});
    UrlEditCancelButton = FlatButton(UrlEditPanel, "cancel", {});
    // The field's own preferred height follows the font and the style. All four parts use it, so
    // they form one even row: caption 2 to 15, field 15 to 317, "ok" 317 to 345, "cancel" 345 to
    // 389.
    const int editHeight = UrlEditField->sizeHint().height();
    UrlEditCaption->setGeometry(2, 2, 13, editHeight);
    UrlEditField->setGeometry(15, 2, 302, editHeight);
    UrlEditOkButton->setGeometry(317, 2, 28, editHeight);
    UrlEditCancelButton->setGeometry(345, 2, 44, editHeight);
}

void TMainWindow::CreateHelpPanel() {
    HelpPanel = FloatingPanel(ClientArea);
    HelpPanel->setGeometry(0, 208, 417, 137);
    HelpCaption = CaptionStrip(HelpPanel);
    HelpCaption->setGeometry(2, 2, 13, 132);
    // The text is longer than the panel is tall: it scrolls above the "close" button, in a size
    // that stays readable rather than shrinking to fit.
    HelpScroll = new QScrollArea(HelpPanel);
    // The text area ends at 8 + 98 = 106, two pixels above the "close" button at 108. A taller
    // area would run under the button.
    HelpScroll->setGeometry(20, 8, 390, 98);
    HelpScroll->setFrameStyle(QFrame::NoFrame);
    // The label takes the width of the visible area and wraps to it, and its height follows from
    // the wrapping. That is why only vertical scrolling is needed and the horizontal bar can be
    // off.
    HelpScroll->setWidgetResizable(true);
    HelpScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HelpText = new THelpLabel("HelpText");
    HelpText->setWordWrap(true);
    HelpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HelpText->setAutoFillBackground(true);
    QPalette helpPalette = HelpText->palette();
    // The label fills itself with its Window colour, so that role is the one to change to give the
    // text the colour of a button face.
    helpPalette.setColor(QPalette::Window, helpPalette.color(QPalette::Button));
    HelpText->setPalette(helpPalette);
    // The label was made without a parent; from here the scroll area owns and deletes it.
    HelpScroll->setWidget(HelpText);
    HelpCloseButton = FlatButton(HelpPanel, "close", {356, 108, 49, 17});
}

void TMainWindow::NameControls() {
    // Screen readers name every control; buttons and the help text name themselves.
    const std::pair<QWidget*, const char*> names[] = {
        {Toolbar, "Toolbar"},
        {AddressBar, "Address"},
        {Tree, "Favorites"},
        {UrlEditPanel, "Edit url"},
        {UrlEditCaption, "Move the url editor"},
        {UrlEditField, "New address"},
        {HelpPanel, "Help"},
        {HelpCaption, "Move the help panel"},
        {HelpScroll, "Help text, scrolling"},
        {HelpText, "Help text"},
    };
    for (const auto& [widget, name] : names)
        widget->setAccessibleName(name);
    // A status panel is named by its text (ShowStatusText) and described by what it tells.
    for (std::size_t panel = 0; panel < StatusPanels.size(); ++panel) {
        // StatusPanelRoles needs an entry for each status panel, since both are read with the same
        // index.
        StatusPanels[panel]->setAccessibleDescription(StatusPanelRoles[panel]);
        ShowStatusText(static_cast<int>(panel), {});
    }
}

// ---------------------------------------------------------------------------------------------
// The menus

void TMainWindow::CreateContextMenu() {
    ContextMenu = new QMenu(this);
    QMenu* item = ContextMenu->addMenu("&Item ...");
    // The action of a submenu is its own entry in the parent menu. Keeping it lets the submenu be
    // enabled or disabled as a whole.
    ItemMenuAction = item->menuAction();
    RenameAction = item->addAction("&Rename");
    DeleteAction = item->addAction("&Delete");
    CopyAddressAction = item->addAction("&Copy link");
    item->addSeparator();
    EditAddressAction = item->addAction("&Edit url ...");
    CheckLinksAction = ContextMenu->addAction("&Check link(s)");
    OpenInBrowserAction = ContextMenu->addAction("&Browse url");
    ContextMenu->addSeparator();
    QMenu* expand = ContextMenu->addMenu("Ex&pand ...");
    ExpandMenuAction = expand->menuAction();
    ExpandNodeAction = expand->addAction("Ex&pand node");
    ExpandFullAction = expand->addAction("Expand node &full");
    ContextMenu->addSeparator();
    CheckAllAction = ContextMenu->addAction("Chec&k all links");
    StopChecksAction = ContextMenu->addAction("&Stop checking");
    SelectBrokenAction = ContextMenu->addAction("Select broken &links");
    SelectDuplicatesAction = ContextMenu->addAction("Select &duplicates");
    FindAction = ContextMenu->addAction("&Find...");
    ApplyMovedAction = ContextMenu->addAction("Apply &moved addresses");
    SaveReportAction = ContextMenu->addAction("Save report...");
    ContextMenu->addSeparator();
    HelpAction = ContextMenu->addAction("&Help ...");
    AboutAction = ContextMenu->addAction("&About ...");
    ExitAction = ContextMenu->addAction("E&xit");
    ContextMenu->addSeparator();
    // This submenu connects its own entries, so they have no line in the table of
    // ConnectContextMenu.
    AddBookmarkMenu(ContextMenu);
    QMenu* again = ContextMenu->addMenu("Check a&gain ...");
    CheckStaleAction = again->addAction("Check &stale links");
    CheckBrokenAgainAction = again->addAction("Check &broken links again");
    CheckFolderAction = again->addAction("Check links in &folder");
    DontCheckAction = again->addAction("&Don't check");
    again->addSeparator();
    StaleAgeAction = again->addAction("Stale link a&ge...");
    OpenArchivedAction = ContextMenu->addAction("Open a&rchived copy");
    // Unlike the two busy marks, this one is not flipped back in ConnectContextMenu: when
    // ToggleDontCheck runs, the mark already shows the new state.
    DontCheckAction->setCheckable(true);
    // Their check marks are the busy marks of the two kinds of check run.
    CheckLinksAction->setCheckable(true);
    CheckAllAction->setCheckable(true);
    Tree->SetPopupMenu(ContextMenu);
    // Ctrl+F works anywhere in the window, the menu closed; F3 goes on from there.
    FindAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // A shortcut works through the widgets its action belongs to. In the popup menu alone it would
    // not be heard while the menu is closed, so the window gets the action as well.
    addAction(FindAction);
    auto* findNextKey = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(findNextKey, &QShortcut::activated, this, Handler(&TMainWindow::GoToNextFoundLink));
}

void TMainWindow::CreateWindowMenu() {
    // The entries a window's system menu has, with the program's two before "Close".
    WindowMenu = new QMenu(this);
    QAction* restore = WindowMenu->addAction("&Restore", this, [this] { showNormal(); });
    WindowMenu->addAction("&Move", this, [this] {
        // The handle is null until the native window has been created. The move itself is done by
        // the window system; the call only starts it and does not wait for its end.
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
    WindowMenu->addAction("Donations...", this, Handler(&TMainWindow::OpenDonationPage));
    WindowMenu->addAction("&About...", this, Handler(&TMainWindow::ShowAbout));
    WindowMenu->addSeparator();
    // The text after the tab is only shown in the shortcut column; no shortcut is registered by
    // it. close() goes through the window's close event, which may still refuse.
    WindowMenu->addAction("&Close\tAlt+F4", this, [this] { close(); });
    // Worked out anew at each opening, since the state may change by other means than this menu.
    // Maximized: "Restore" on, "Maximize" off. Normal: the other way round. Minimized: both on.
    connect(WindowMenu, &QMenu::aboutToShow, this, [this, restore, maximize] {
        restore->setEnabled(isMaximized() || isMinimized());
        maximize->setEnabled(!isMaximized());
    });
    // The signal gives the position within the toolbar, while a popup wants screen coordinates.
    connect(Toolbar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ShowWindowMenu(Toolbar->mapToGlobal(Pos)); });
    auto* windowMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(windowMenuKey, &QShortcut::activated, this,
            [this] { ShowWindowMenu(mapToGlobal(QPoint(0, 0))); });
}

void TMainWindow::ShowWindowMenu(const QPoint& GlobalPos) {
    // popup returns at once, whereas exec would wait here until the menu closes.
    WindowMenu->popup(GlobalPos);
}

// ---------------------------------------------------------------------------------------------
// The wiring

std::function<void()> TMainWindow::Handler(void (TMainWindow::*Method)()) {
    // Both captures are copies, so the function stays valid after this call returns. It takes no
    // arguments, and Qt then drops those of the signal: the same wrapper fits clicked(bool),
    // textChanged(QString) and activated().
    return [this, Method] { RunHandler([this, Method] { (this->*Method)(); }); };
}

void TMainWindow::ConnectButtons() {
    // The common base class lets tool buttons and push buttons share one table. The hidden two
    // belong here as well: their click() does its work through this connection.
    const std::pair<QAbstractButton*, void (TMainWindow::*)()> buttons[] = {
        {RefreshButton, &TMainWindow::RefreshTree},
        {CheckAllButton, &TMainWindow::CheckAllLinks},
        {ExitButton, &TMainWindow::ExitProgram},
        {GoButton, &TMainWindow::GoToAddress},
        {SaveDataButton, &TMainWindow::SaveSnapshot},
        {LoadDataButton, &TMainWindow::LoadSnapshotIntoTree},
        {UrlEditOkButton, &TMainWindow::AcceptUrlEdit},
        {UrlEditCancelButton, &TMainWindow::CancelUrlEdit},
        {HelpCloseButton, &TMainWindow::CloseHelp},
    };
    for (const auto& [button, method] : buttons)
        connect(button, &QAbstractButton::clicked, this, Handler(method));
    // textChanged also fires when the program sets the text, not just when the user types, so the
    // handler runs in both cases.
    connect(AddressBar, &QLineEdit::textChanged, this, Handler(&TMainWindow::AddressBarChanged));
}

void TMainWindow::ConnectContextMenu() {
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
        {FindAction, &TMainWindow::FindLinksByWords},
        {ApplyMovedAction, &TMainWindow::ApplyMovedToSelection},
        {SaveReportAction, &TMainWindow::SaveReport},
        {HelpAction, &TMainWindow::ShowHelp},
        {AboutAction, &TMainWindow::ShowAbout},
        {ExitAction, &TMainWindow::ExitProgram},
        {CheckStaleAction, &TMainWindow::CheckStaleLinks},
        {CheckBrokenAgainAction, &TMainWindow::CheckBrokenLinksAgain},
        {CheckFolderAction, &TMainWindow::CheckSelectedFolders},
        {DontCheckAction, &TMainWindow::ToggleDontCheck},
        {StaleAgeAction, &TMainWindow::ChangeStaleAge},
        {OpenArchivedAction, &TMainWindow::OpenSelectedArchivedCopy},
    };
    // This signal comes before the menu is drawn, so what the handler changes is already visible
    // in this opening.
    connect(ContextMenu, &QMenu::aboutToShow, this, Handler(&TMainWindow::ShowRecheckEntries));
    // A checkable entry flips its own mark when chosen, but the marks belong to the check
    // runs: the flip is undone before the handler looks at the mark.
    for (QAction* mark : {CheckLinksAction, CheckAllAction})
        connect(mark, &QAction::triggered, this, [mark](bool Checked) {
            // Example: no run is on and the mark is off. Choosing the entry turns it on and passes
            // true, so it is set back to false. The blocker keeps this correction from being
            // announced as a change.
            const QSignalBlocker quiet(mark);
            mark->setChecked(!Checked);
        });
    // Must stay after the loop above: Qt calls the receivers of a signal in the order they were
    // connected, and the handlers have to find the mark already restored.
    for (const auto& [action, method] : entries)
        connect(action, &QAction::triggered, this, Handler(method));
    // Not in the table because this handler takes a sender. The entry does just what a double
    // click on the tree does.
    connect(OpenInBrowserAction, &QAction::triggered, this,
            [this] { RunHandler([this] { TreeDoubleClicked(Tree); }); });
}

void TMainWindow::ConnectTree() {
    Tree->OnChange = [this](void* Sender, TMSTreeNode* Node) {
        // Capturing by reference, here and below, relies on RunHandler calling the function before
        // it returns; run later, it would use arguments that are gone.
        RunHandler([&] { TreeSelectionChanged(Sender, Node); });
    };
    Tree->OnExpanding = [this](void* Sender, TMSTreeNode* Node, bool& Allow) {
        // Allow is passed on by reference, so a refusal by the handler reaches the tree. The
        // edited text, the drag's Accept and the row's Hint travel back the same way.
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
            // Cleared before the handler runs, so the tree gets the key back as used up even when
            // deleting fails.
            Key = 0;
            RunHandler([this] { DeleteSelected(); });
        }
    };
}

void TMainWindow::ConnectPanels() {
    // The address editor by keyboard: Return is "ok"; Escape, anywhere in the window, "cancel",
    // or "close" of the help panel.
    connect(UrlEditField, &QLineEdit::returnPressed, this, Handler(&TMainWindow::AcceptUrlEdit));
    // One shortcut serves both panels, and EscapePanels sorts out which is meant. Two shortcuts on
    // the same key in one window would be ambiguous, and Qt would then activate neither in the
    // normal way.
    auto* escapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escapeKey, &QShortcut::activated, this, Handler(&TMainWindow::EscapePanels));
    // Return in the address bar is "go" (nothing while "go" is disabled).
    connect(AddressBar, &QLineEdit::returnPressed, GoButton, &QAbstractButton::click);

    // A label has no signal for a mouse press, so the captions are watched through FPanelDrag,
    // which must exist by now.
    FPanelDrag->Watch(HelpCaption, [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
        RunHandler([&] { HelpCaptionMouseDown(HelpCaption, Button, Shift, X, Y); });
    });
    FPanelDrag->Watch(UrlEditCaption, [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
        RunHandler([&] { UrlEditCaptionMouseDown(UrlEditCaption, Button, Shift, X, Y); });
    });
}
