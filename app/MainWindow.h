#pragma once

// The main window: the tree of the Favorites folder with its context menu, the toolbar, the
// status bar, the address editor and the help panel.
//
// TMainWindow owns the widgets and routes every event to the unit that does the work; its handlers
// stay short. The widgets are its own: what others may know of the window is the store, the
// check runs and whether the start went through; tests find a control as a user does, by its
// caption or its name for screen readers.
//
// The bodies are kept by concern: the controls and menus and their wiring in
// MainWindowControls.cpp; the window itself, the start and the close, About in MainWindow.cpp;
// the help panel and the address editor in MainWindowPanels.cpp; rename, delete, moving and the
// address commands in MainWindowTidy.cpp; the check commands in MainWindowChecks.cpp; acting on
// what the checks found (moved addresses, duplicates, the report) in MainWindowFindings.cpp; the
// re-checks, "Don't check", checking one folder and archived copies in MainWindowRechecks.cpp;
// finding links by words in MainWindowFind.cpp. Every
// handler is entered through the general error display (ErrorDisplay.h), so an error ends the
// handler, is shown, and the program goes on.
//
// The Favorites folder, the tree's top node, the remembered verdicts and the data files belong
// to the window's Favorites store; the state of the check runs (ActiveChecks, StopRequested, the
// busy marks) to its CheckDispatcher, whose signals the window follows: the check marks of
// "&Check link(s)" and "Chec&k all links" show its busy marks and are never read back as state.

#include "browsers/FavoritesExport.h"
#include "checker/CheckDispatcher.h"
#include "favorites/DuplicateLinks.h"
#include "favorites/FavoritesLocation.h"
#include "favorites/FavoritesStore.h"
#include "treeview/MSTreeView.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QToolButton;
class THelpLabel;
class TPanelDrag;

class TMainWindow : public QMainWindow {
    Q_OBJECT

public:
    // DataFolder: where the data files are; empty for DataFolder() (tests give
    // a folder of their own). Probe: how the checks test a link (tests shorten its time-outs).
    explicit TMainWindow(QWidget* Parent = nullptr, std::string DataFolder = {},
                         TProbeParams Probe = {});
    ~TMainWindow() override;

    // Where the first show finds the Favorites folder when the registry names none: a folder
    // from the command line, or the user's choice. An empty ChooseFolder keeps the dialog.
    void SetFavoritesChoice(TFavoritesChoice Choice);
    // Where "Save report..." writes: the file the user picks, empty when cancelled. An empty
    // function keeps the save dialog.
    void SetReportFileChoice(std::function<std::string()> ChooseFile);
    // Where "&Import bookmarks..." reads (the file the user picks, empty when cancelled), and
    // where "E&xport bookmarks..." writes and whether only working links go (SuggestedName: the
    // file name the dialog offers). Not set: the file dialogs.
    void SetImportFileChoice(std::function<std::string()> ChooseFile);
    void
    SetExportFileChoice(std::function<TExportChoice(const std::string& SuggestedName)> ChooseFile);

    // The Favorites folder, the tree's top node, the remembered verdicts and the data files.
    TFavoritesStore& Store() { return *FStore; }
    const TFavoritesStore& Store() const { return *FStore; }
    // True from creation until the first show has loaded the tree; a start that failed stays so.
    bool StartingUp() const { return FStartingUp; }
    // The check runs.
    const TCheckDispatcher& Dispatcher() const { return *FCheckDispatcher; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    // The window's layout, as designed: the client area's size, where a floating panel shows,
    // and how far beyond the right edge the two hidden buttons lie.
    static constexpr int DesignClientWidth = 462;
    static constexpr int DesignClientHeight = 445;
    static constexpr int ShownLeft = 16;
    static constexpr int HiddenButtonsLeft = 102;
    // What each status panel tells, for screen readers.
    static constexpr std::array<const char*, 2> StatusPanelRoles = {"Address under the pointer",
                                                                    "Status"};

    // ---- Making the controls and menus, and their wiring (MainWindowControls.cpp) ----
    void CreateClientArea();
    void CreateToolbar();
    void CreateTree();
    void CreateStatusBar();
    void CreateHiddenButtons();
    void CreateUrlEditor();
    void CreateHelpPanel();
    void NameControls();
    void CreateContextMenu();
    void CreateWindowMenu();
    void ConnectButtons();
    void ConnectContextMenu();
    void ConnectTree();
    void ConnectPanels();
    // Wraps a handler so that it runs through the general error display.
    std::function<void()> Handler(void (TMainWindow::*Method)());

    // ---- The window (MainWindow.cpp) ----
    void SetUpControls();
    void LoadAtStart();
    void KeepPanelsInPlace();
    void SaveAtClose();
    void ExitProgram();
    void AddressBarChanged();
    void TreeSelectionChanged(void* Sender, TMSTreeNode* Node);
    // Repaints the push buttons after Tab or Alt is released anywhere in the window.
    void RepaintButtons(const QKeyEvent& Key);
    // The nine pictures that follow the four of the image list.
    void AddShellIcons();
    // The smallest and largest size the window can be given.
    void SetSizeLimits();
    // What the window's parent would do for its controls: the toolbar on top, the tree below.
    void AlignControls();
    void ShowWindowMenu(const QPoint& GlobalPos);
    // Status panel Panel (0: the address under the pointer, 1: the reason) says Text, plain;
    // screen readers hear the whole text as the panel's name.
    void ShowStatusText(int Panel, const QString& Text);
    // The reason panel takes the width its text needs, up to two thirds of the bar, the address
    // panel the rest; a longer reason ends in "..." (the whole of it is the panel's tooltip).
    // With no reason the panels keep the widths of the design.
    void FitStatusPanels();
    // Counts the Favorites folder into the title: at once for an ordinary folder, behind the
    // window for a large or odd one.
    void CountIntoTitle();

    // Loading the tree (MainWindow.cpp, over the Favorites store).
    void RefreshTree();
    void TreeExpanding(void* Sender, TMSTreeNode* Node, bool& AllowExpansion);

    // The snapshot file, by the two hidden buttons (MainWindow.cpp).
    void SaveSnapshot();
    void LoadSnapshotIntoTree();

    // About (MainWindow.cpp).
    void ShowAbout();
    void OpenDonationPage();

    // ---- Rename, delete, moving, the address commands (MainWindowTidy.cpp) ----
    void RenameSelected();
    void TreeNodeRenamed(void* Sender, TMSTreeNode* Node, std::string& S);
    void DeleteSelected();
    void TreeDragOver(void* Sender, QObject* Source, int X, int Y, TDragState State, bool& Accept);
    void TreeDragDrop(void* Sender, QObject* Source, int X, int Y);
    void TreeMouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TreeMouseMove(void* Sender, TShiftState Shift, int X, int Y);
    void CopyAddress();
    void TreeDoubleClicked(void* Sender);
    void GoToAddress();
    void ExpandNodeBelow();
    void ExpandNodeFull();

    // ---- The floating panels: help and the address editor (MainWindowPanels.cpp) ----
    void ShowHelp();
    void CloseHelp();
    void HelpCaptionMouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void EditAddress();
    void AcceptUrlEdit();
    void CancelUrlEdit();
    void UrlEditCaptionMouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int X,
                                 int Y);
    // Moving a floating panel by its caption strip: follows the pointer, inside the window,
    // until the button is released. For the mouse-down handlers of the two strips.
    void BeginPanelDrag(QWidget* Panel);
    // Where a floating panel waits out of sight: the screen width plus the window width.
    int ParkedLeft() const;
    // A floating panel comes into sight at its place, above the tree.
    void ShowPanel(QWidget* Panel);
    // Parks a floating panel out of sight, hidden: it keeps no focus, takes none by Tab and is
    // unknown to screen readers; the tree gets the focus back.
    void ParkPanel(QWidget* Panel);
    // Escape: cancels the address editor when it shows, else closes the help panel.
    void EscapePanels();

    // ---- The check commands (MainWindowChecks.cpp) ----
    void CheckSelectedLinks();
    void CheckAllLinks();
    void StopChecks();
    // Selects every link whose verdict is broken, listing folders as needed.
    void SelectBrokenLinks();
    // The tooltip of a tree row: verdict, reason and check time, or a folder's counts.
    void TreeRowHint(void* Sender, TMSTreeNode* Node, std::string& Hint);
    // The second status-bar panel: the reason of the selected link.
    void ShowSelectedReason();
    // Makes the check dispatcher over the store and follows its signals (creation).
    void CreateCheckDispatcher(TProbeParams Probe);
    // The selected nodes, in the order they were selected.
    std::vector<TMSTreeNode*> SelectedNodes() const;
    // Makes Links the multi-selection, opening the folders they are in; the caret on the first.
    void SelectLinks(const std::vector<TMSTreeNode*>& Links);

    // ---- Acting on what the checks found (MainWindowFindings.cpp) ----
    // Writes the address that selected links moved to for good into their shortcuts, after one
    // question, and checks them again.
    void ApplyMovedToSelection();
    // Selects every link whose address repeats an earlier one's, listing folders as needed.
    void SelectDuplicateLinks();
    // Writes every remembered verdict with its reason to a CSV file the user picks.
    void SaveReport();

    // ---- Checking again what matters (MainWindowRechecks.cpp) ----
    // "Check stale links": the links never checked or checked longer ago than the stale age.
    void CheckStaleLinks();
    // "Check broken links again": the links whose last verdict is broken or blocked.
    void CheckBrokenLinksAgain();
    // "Check links in folder": the links below the selected folders (and the selected links),
    // checked as a check of selected links is, with its progress, totals and end.
    void CheckSelectedFolders();
    // "Don't check": the selected links and folders are excluded, or taken back when all are.
    void ToggleDontCheck();
    // "Open archived copy": the web archive's copy of the selected broken or blocked link.
    void OpenSelectedArchivedCopy();
    // "Stale link age...": asks for the stale age and keeps it in the settings file.
    void ChangeStaleAge();
    // The mark of "Don't check" and whether an archived copy can be opened, for the selection.
    void ShowRecheckEntries();

    // ---- Finding links by words (MainWindowFind.cpp) ----
    // "Find..." (Ctrl+F): asks for words and selects every link of the whole tree whose name or
    // address holds them, opening the folders they are in; the caret on the first.
    void FindLinksByWords();
    // F3: the caret goes to the next link that holds the words last asked for, the selection
    // staying as it is; with no words asked for yet, "Find..." itself.
    void GoToNextFoundLink();

    // ---- Bringing bookmarks in and out (MainWindowBookmarks.cpp) ----
    // The submenu "Browser b&ookmarks ..." at the end of Menu, with its two entries wired.
    void AddBookmarkMenu(QMenu* Menu);
    // Imports the bookmark file or store the user picks into a new folder, with a progress
    // dialog that can cancel, lists that folder and tells what came in.
    void ImportBookmarksClick();
    // Exports the selected folder, or the whole tree, as a bookmark file the user picks.
    void ExportBookmarksClick();

    // ---- Controls ----
    QWidget* ClientArea = nullptr;
    QFrame* Toolbar = nullptr;
    QToolButton* RefreshButton = nullptr;  // "refresh"
    QToolButton* CheckAllButton = nullptr; // "chk all"
    QToolButton* ExitButton = nullptr;     // "exit"
    QLineEdit* AddressBar = nullptr;
    QToolButton* GoButton = nullptr; // "go"
    TMSTreeView* Tree = nullptr;
    TImageList* TreeImages = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 2> StatusPanels{};
    QPushButton* SaveDataButton = nullptr; // "save data", outside the visible area
    QPushButton* LoadDataButton = nullptr; // "load data", outside the visible area
    QFrame* UrlEditPanel = nullptr;
    QLabel* UrlEditCaption = nullptr;
    QLineEdit* UrlEditField = nullptr;
    QToolButton* UrlEditOkButton = nullptr;
    QToolButton* UrlEditCancelButton = nullptr;
    QFrame* HelpPanel = nullptr;
    QLabel* HelpCaption = nullptr;
    QScrollArea* HelpScroll = nullptr; // holds HelpText
    THelpLabel* HelpText = nullptr;
    QToolButton* HelpCloseButton = nullptr; // "close"

    // The tree's context menu, one entry a command.
    QMenu* ContextMenu = nullptr;
    QAction* ItemMenuAction = nullptr; // "&Item ...": rename, delete, copy, edit
    QAction* RenameAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* CopyAddressAction = nullptr;
    QAction* EditAddressAction = nullptr;
    QAction* CheckLinksAction = nullptr;
    QAction* OpenInBrowserAction = nullptr;
    QAction* ExpandMenuAction = nullptr; // "Ex&pand ...": the two expand commands
    QAction* ExpandNodeAction = nullptr;
    QAction* ExpandFullAction = nullptr;
    QAction* CheckAllAction = nullptr;
    QAction* StopChecksAction = nullptr;
    QAction* SelectBrokenAction = nullptr;
    QAction* SelectDuplicatesAction = nullptr;
    QAction* ApplyMovedAction = nullptr;
    QAction* FindAction = nullptr;
    QAction* SaveReportAction = nullptr;
    QAction* HelpAction = nullptr;
    QAction* AboutAction = nullptr;
    QAction* ExitAction = nullptr;
    QAction* CheckStaleAction = nullptr;
    QAction* CheckBrokenAgainAction = nullptr;
    QAction* CheckFolderAction = nullptr;
    QAction* DontCheckAction = nullptr;
    QAction* StaleAgeAction = nullptr;
    QAction* OpenArchivedAction = nullptr;
    // The window menu (Alt+Space, or a right click on the toolbar).
    QMenu* WindowMenu = nullptr;

    // ---- State ----
    std::string FDataFolder;
    TFavoritesChoice FFavoritesChoice;
    std::function<std::string()> FChooseReportFile;
    std::function<std::string()> FChooseImportFile;
    std::function<TExportChoice(const std::string&)> FChooseExportFile;
    // The words "Find..." was last given, for F3 and as the next search's starting text.
    std::string FFindWords;
    // What "Select duplicates" found last, for the tooltips.
    TDuplicateNotes FDuplicateNotes;
    // The status panels' texts, whole: the reason panel may show less.
    std::array<QString, 2> FStatusTexts;
    std::unique_ptr<TFavoritesStore> FStore;
    std::unique_ptr<TCheckDispatcher> FCheckDispatcher;
    bool FStartingUp = true;
    bool FShown = false;
    bool FEnding = false; // the program ends at the first show: no close sequence
    bool FClosed = false;
    std::unique_ptr<TPanelDrag> FPanelDrag;
};
