#pragma once

// The main window unit: TMainWindow, its controls, and the state its handlers share.
//
// TMainWindow owns the widgets and routes every event to the unit that does the work; its handlers
// stay short. Their bodies are kept by concern: the window, loading the tree, the data files at
// start and close, help and About in MainWindow.cpp; rename, delete, moving and the address
// commands in MainWindowTidy.cpp; the check commands in MainWindowChecks.cpp; acting on what the
// checks found (moved addresses, duplicates, the report) in MainWindowFindings.cpp. Every handler
// is entered through the general error display (ErrorDisplay.h), so an error ends the handler, is
// shown, and the program goes on.
//
// The Favorites folder, the tree's top node and the remembered verdicts belong to the window's
// Favorites store; the state of the check runs (ActiveChecks, StopRequested, the busy marks) to
// its CheckDispatcher, whose signals the window follows: the check marks of "&Check link(s)" and
// "Chec&k all links" show its busy marks and are never read back as state.

#include "browsers/FavoritesExport.h"
#include "checker/CheckDispatcher.h"
#include "favorites/DuplicateLinks.h"
#include "favorites/FavoritesLocation.h"
#include "favorites/FavoritesStore.h"
#include "treeview/MSTreeView.h"

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;
class TAppMessageHook;
class THelpLabel;
class TPanelDrag;

// Command numbers of the two entries that the window menu gains.
inline constexpr int idAbout = 1025;
inline constexpr int idDonations = 1026;

// A message of the application's queue as the message hook sees it: a window-menu command is
// WM_SYSCOMMAND with its command number in WParam.
inline constexpr int WM_SYSCOMMAND = 0x0112;
struct TMsg {
    int Message = 0;
    int WParam = 0;
};

// The data files, beside a portable copy of the program or in the user's state folder
// (DataFolder(), platform/ExeFolder.h).
inline constexpr const char* SnapshotFileName = "mosswick_sv.txt";
inline constexpr const char* StatusFileName = "mosswick_st.txt";
// Why each remembered verdict was given (a file of our own, see datafiles/ReasonsFile.h).
inline constexpr const char* ReasonsFileName = "mosswick_rs.txt";

// The help panel's nine lines, joined by a line feed and a carriage return (in that order).
inline constexpr const char* HelpLineSeparator = "\n\r";
extern const char* const HelpLines[9];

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

    std::string SnapshotPath() const;
    std::string StatusPath() const;
    std::string ReasonsPath() const;

    // The Favorites folder, the tree's top node and the remembered verdicts.
    TFavoritesStore& Store() { return *FStore; }
    const TFavoritesStore& Store() const { return *FStore; }
    // True from creation until the first show has loaded the tree; a start that failed stays so.
    bool StartingUp() const { return FStartingUp; }
    // The check runs.
    const TCheckDispatcher& Dispatcher() const { return *FCheckDispatcher; }

    // ---- Controls ----
    QWidget* ClientArea;
    QFrame* Toolbar;
    QToolButton* RefreshButton;  // "refresh"
    QToolButton* CheckAllButton; // "chk all"
    QToolButton* ExitButton;     // "exit"
    QLineEdit* AddressBar;
    QToolButton* GoButton; // "go"
    TMSTreeView* Tree;
    QStatusBar* StatusBar;
    std::array<QLabel*, 2> StatusPanels;
    QPushButton* SaveDataButton; // "save data", outside the visible area
    QPushButton* LoadDataButton; // "load data", outside the visible area
    QFrame* UrlEditPanel;
    QLabel* UrlEditCaption;
    QLineEdit* UrlEditField;
    QToolButton* UrlEditOkButton;
    QToolButton* UrlEditCancelButton;
    QFrame* HelpPanel;
    QLabel* HelpCaption;
    THelpLabel* HelpText;
    QToolButton* HelpCloseButton; // "close"
    TImageList* TreeImages;

    QMenu* ContextMenu;
    QAction* BookmarkAction;
    QAction* RenameAction;
    QAction* DeleteAction;
    QAction* CopyAddressAction;
    QAction* EditSeparator;
    QAction* EditAddressAction;
    QAction* CheckLinksAction;
    QAction* OpenInBrowserAction;
    QAction* OpenSeparator;
    QAction* ExpandAction;
    QAction* ExpandNodeAction;
    QAction* ExpandFullAction;
    QAction* ExpandSeparator;
    QAction* CheckAllAction;
    QAction* StopChecksAction;
    QAction* SelectBrokenAction;
    QAction* SelectDuplicatesAction;
    QAction* ApplyMovedAction;
    QAction* SaveReportAction;
    QAction* CheckAllSeparator;
    QAction* HelpAction;
    QAction* AboutAction;
    QAction* ExitAction;

    // The window menu (Alt+Space, or a right click on the toolbar).
    QMenu* WindowMenu;

    // ---- The window (MainWindow.cpp) ----
    void SetUpControls();
    void LoadAtStart();
    void KeepPanelsInPlace();
    void SaveAtClose();
    void KeyReleased(int& Key, TShiftState Shift);
    void AppMessage(const TMsg& Msg, bool& Handled);
    void ExitProgram();
    void AddressBarChanged();
    void TreeSelectionChanged(void* Sender, TMSTreeNode* Node);
    // Repaints the push buttons after Tab or Alt.
    void RepaintButtons(int Key);
    // The nine pictures that follow the four of the image list.
    void AddShellIcons();
    // The smallest and largest size the window can be given.
    void SetSizeLimits();
    // Where a floating panel waits out of sight: the screen width plus the window width.
    int ParkedLeft() const;
    // A parked panel keeps no focus and takes none by Tab: the tree gets it back.
    void ParkFocus(QWidget* Panel);

    // Loading the tree (MainWindow.cpp, over the Favorites store).
    void RefreshTree();
    void TreeExpanding(void* Sender, TMSTreeNode* Node, bool& AllowExpansion);

    // The data files (MainWindow.cpp).
    void SaveSnapshot();
    void LoadSnapshotIntoTree();

    // Help and About (MainWindow.cpp).
    void ShowHelp();
    void CloseHelp();
    void HelpCaptionMouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ShowAbout();

    // ---- Rename, delete, moving, the address commands (MainWindowTidy.cpp) ----
    void RenameSelected();
    void TreeNodeRenamed(void* Sender, TMSTreeNode* Node, std::string& S);
    void DeleteSelected();
    void TreeDragOver(void* Sender, QObject* Source, int X, int Y, TDragState State, bool& Accept);
    void TreeDragDrop(void* Sender, QObject* Source, int X, int Y);
    void TreeMouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TreeMouseMove(void* Sender, TShiftState Shift, int X, int Y);
    void EditAddress();
    void AcceptUrlEdit();
    void CancelUrlEdit();
    void UrlEditCaptionMouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int X,
                                 int Y);
    void CopyAddress();
    void TreeDoubleClicked(void* Sender);
    void GoToAddress();
    void ExpandNodeBelow();
    void ExpandNodeFull();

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

    // ---- Acting on what the checks found (MainWindowFindings.cpp) ----
    // Writes the address that selected links moved to for good into their shortcuts, after one
    // question, and checks them again.
    void ApplyMovedToSelection();
    // Selects every link whose address repeats an earlier one's, listing folders as needed.
    void SelectDuplicateLinks();
    // Writes every remembered verdict with its reason to a CSV file the user picks.
    void SaveReport();

    // ---- Bringing bookmarks in and out (MainWindowBookmarks.cpp) ----
    // The submenu "Browser b&ookmarks ..." at the end of Menu, with its two entries wired.
    void AddBookmarkMenu(QMenu* Menu);
    // Imports the bookmark file or store the user picks into a new folder, with a progress
    // dialog that can cancel, lists that folder and tells what came in.
    void ImportBookmarksClick();
    // Exports the selected folder, or the whole tree, as a bookmark file the user picks.
    void ExportBookmarksClick();

    // Moving a floating panel by its caption strip: follows the pointer, inside the window,
    // until the button is released. For the mouse-down handlers of the two strips.
    void BeginPanelDrag(QWidget* Panel);

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void CreateControls();
    void CreateMenus();
    void ConnectEvents();
    // What the window's parent would do for its controls: the toolbar on top, the tree below.
    void AlignControls();
    void ShowWindowMenu(const QPoint& GlobalPos);
    void PostSysCommand(int Command);
    // Makes the check dispatcher over the store and follows its signals (creation).
    void CreateCheckDispatcher(TProbeParams Probe);
    // What the tree is doing, for the listing rules.
    TListingState ListingState() const;
    // Counts the Favorites folder into the window's title: at once for an ordinary folder, behind
    // the window for a large one.
    void CountIntoTitle();
    // Makes Links the multi-selection, opening the folders they are in; the caret on the first.
    void SelectLinks(const std::vector<TMSTreeNode*>& Links);

    std::string FDataFolder;
    TFavoritesChoice FFavoritesChoice;
    std::function<std::string()> FChooseReportFile;
    std::function<std::string()> FChooseImportFile;
    std::function<TExportChoice(const std::string&)> FChooseExportFile;
    // What "Select duplicates" found last, for the tooltips.
    TDuplicateNotes FDuplicateNotes;
    std::unique_ptr<TFavoritesStore> FStore;
    std::unique_ptr<TCheckDispatcher> FCheckDispatcher;
    bool FStartingUp = true;
    bool FShown = false;
    bool FEnding = false; // the program ends at the first show: no close sequence
    // Whether the status file was read at the first show; when it was not (no snapshot, or a
    // snapshot that failed), the close keeps its verdicts instead of writing over them.
    bool FStatusFileRead = false;
    bool FClosed = false;
    std::unique_ptr<TAppMessageHook> FAppMessageHook;
    std::unique_ptr<TPanelDrag> FPanelDrag;
};
