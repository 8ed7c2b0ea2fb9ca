#pragma once

// The main window unit: TForm1, its controls, and the state its handlers share.
//
// TForm1 owns the widgets and routes every event to the unit that does the work; its handlers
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

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // DataFolder: where the data files are; empty for DataFolder() (tests give
    // a folder of their own). Probe: how the checks test a link (tests shorten its time-outs).
    explicit TForm1(QWidget* Parent = nullptr, std::string DataFolder = {},
                    TProbeParams Probe = {});
    ~TForm1() override;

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
    QFrame* Panel_mnu;
    QToolButton* Button1; // "refresh"
    QToolButton* Button2; // "chk all"
    QToolButton* Button3; // "exit"
    QLineEdit* Edit_url;
    QToolButton* Button4; // "go"
    TMSTreeView* TreeView1;
    QStatusBar* StatusBar1;
    std::array<QLabel*, 2> StatusPanels;
    QPushButton* Button_save; // "save data", outside the visible area
    QPushButton* Button_load; // "load data", outside the visible area
    QFrame* Panel_url_edit;
    QLabel* Label_url_edit_capt;
    QLineEdit* Edit_add_url;
    QToolButton* Button_edit_ok;
    QToolButton* Button_edit_cancel;
    QFrame* Panel_help;
    QLabel* Label_help_capt;
    THelpLabel* Label_help;
    QToolButton* SpeedButton1; // "close"
    TImageList* ImageList1;

    QMenu* PopupMenu1;
    QAction* Pop1_Bookmark;
    QAction* Pop1_Rename;
    QAction* Pop1_Delete;
    QAction* Pop1_Copy;
    QAction* Pop1_sep4;
    QAction* Pop1_Editurl;
    QAction* Pop1_Checklink;
    QAction* Pop1_Openinbrowser;
    QAction* Pop1_sep1;
    QAction* Pop1_Expand;
    QAction* Pop1_Expandnode;
    QAction* Pop1_Expandfull;
    QAction* Pop1_sep2;
    QAction* Pop1_Checkall;
    QAction* Pop1_Stopcheck;
    QAction* Pop1_Selectbroken;
    QAction* Pop1_Selectduplicates;
    QAction* Pop1_Applymoved;
    QAction* Pop1_Savereport;
    QAction* Pop1_sep3;
    QAction* Pop1_Help;
    QAction* Pop1_About;
    QAction* Pop1_Exit;

    // The window menu (Alt+Space, or a right click on the toolbar).
    QMenu* SystemMenu;

    // ---- The window (MainWindow.cpp) ----
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void FormKeyUp(int& Key, TShiftState Shift);
    void AppMessage(const TMsg& Msg, bool& Handled);
    void Button3Click();
    void Edit_urlChange();
    void TreeView1Change(void* Sender, TMSTreeNode* Node);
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
    void Button1Click();
    void TreeView1Expanding(void* Sender, TMSTreeNode* Node, bool& AllowExpansion);

    // The data files (MainWindow.cpp).
    void Button_saveClick();
    void Button_loadClick();

    // Help and About (MainWindow.cpp).
    void Pop1_HelpClick();
    void SpeedButton1Click();
    void Label_help_captMouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int X,
                                  int Y);
    void Pop1_AboutClick();

    // ---- Rename, delete, moving, the address commands (MainWindowTidy.cpp) ----
    void Pop1_RenameClick();
    void TreeView1Edited(void* Sender, TMSTreeNode* Node, std::string& S);
    void Pop1_DeleteClick();
    void TreeView1DragOver(void* Sender, QObject* Source, int X, int Y, TDragState State,
                           bool& Accept);
    void TreeView1DragDrop(void* Sender, QObject* Source, int X, int Y);
    void TreeView1MouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TreeView1MouseMove(void* Sender, TShiftState Shift, int X, int Y);
    void Pop1_EditurlClick();
    void Button_edit_okClick();
    void Button_edit_cancelClick();
    void Label_url_edit_captMouseDown(void* Sender, TMouseButton Button, TShiftState Shift, int X,
                                      int Y);
    void Pop1_CopyClick();
    void TreeView1DblClick(void* Sender);
    void Button4Click();
    void Pop1_ExpandnodeClick();
    void Pop1_ExpandfullClick();

    // ---- The check commands (MainWindowChecks.cpp) ----
    void Pop1_ChecklinkClick();
    void Button2Click();
    void Pop1_StopcheckClick();
    // Selects every link whose verdict is broken, listing folders as needed.
    void Pop1_SelectbrokenClick();
    // The tooltip of a tree row: verdict, reason and check time, or a folder's counts.
    void TreeView1RowHint(void* Sender, TMSTreeNode* Node, std::string& Hint);
    // The second status-bar panel: the reason of the selected link.
    void ShowSelectedReason();

    // ---- Acting on what the checks found (MainWindowFindings.cpp) ----
    // Writes the address that selected links moved to for good into their shortcuts, after one
    // question, and checks them again.
    void Pop1_ApplymovedClick();
    // Selects every link whose address repeats an earlier one's, listing folders as needed.
    void Pop1_SelectduplicatesClick();
    // Writes every remembered verdict with its reason to a CSV file the user picks.
    void Pop1_SavereportClick();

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
    void ShowSystemMenu(const QPoint& GlobalPos);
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
