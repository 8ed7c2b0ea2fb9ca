// The first start with no Favorites folder set, in a home whose browsers hold bookmarks (a
// Firefox profile with a places.sqlite, a Chromium profile as a Flatpak with its Bookmarks
// file): the window offers the profiles, makes ~/Favorites from the one chosen, names it in the
// registry file and shows its tree; Cancel ends as before; a folder given for the run never asks.
#include "app/MainWindow.h"
#include "platform/Registry.h"
#include "tests/app/FavoritesFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"
#include "tests/browsers/BookmarkOutline.h"
#include "tests/browsers/PlacesDatabase.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace mosswick::test;

namespace {

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        OldHome = std::getenv("HOME");
        ::setenv("HOME", Home.path().c_str(), 1);
        fs::remove(TRegistryFile::DefaultPath());
        ASSERT_TRUE(
            MakePlaces(Home.createDir(".mozilla/firefox/k3x9.default-esr") + "/places.sqlite"));
        Home.createFile(".var/app/org.chromium.Chromium/config/chromium/Default/Bookmarks",
                        ReadFixture("Bookmarks.json"));
        Data = Home.createDir("data");
        Boxes.OnDialog = [this](QWidget* Dialog) { Answer(Dialog); };
    }
    void TearDown() override {
        ::setenv("HOME", OldHome.c_str(), 1);
        fs::remove(TRegistryFile::DefaultPath());
    }

    // Plays the user in the first start's dialog: notes the profiles offered, then presses
    // Button with the profile Row chosen.
    void Answer(QWidget* Dialog) {
        if (Dialog->objectName() != "FirstStart") {
            Dialog->close();
            return;
        }
        auto* profiles = Dialog->findChild<QListWidget*>();
        auto* folder = Dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(profiles && folder);
        for (int row = 0; row < profiles->count(); ++row)
            Offered.push_back(profiles->item(row)->text().section('\n', 0, 0).toStdString());
        Proposed = folder->text().toStdString();
        profiles->setCurrentRow(Row);
        for (QPushButton* button : Dialog->findChildren<QPushButton*>())
            if (button->text() == Button) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << Button.toStdString();
    }

    std::string RegistryBytes() const { return readBytes(TRegistryFile::DefaultPath()); }

    TempFolder Home;
    std::string OldHome;
    std::string Data;
    TModalWatcher Boxes;
    int Row = 0;
    QString Button = "&Make from bookmarks";
    std::vector<std::string> Offered;
    std::string Proposed;
};

TEST_F(FirstStart, MakesFavoritesFromTheChosenProfileAndShowsItsTree) {
    TMainWindow form(nullptr, Data);
    form.show(); // the start asks, imports and lists before show returns

    EXPECT_EQ(Offered, (std::vector<std::string>{"Firefox, profile k3x9.default-esr",
                                                 "Chromium (Flatpak), profile Default"}));
    const std::string favorites = Home.pathOf("Favorites");
    EXPECT_EQ(Proposed, favorites);
    EXPECT_EQ(form.Store().FavoritesPath(), favorites);
    EXPECT_NE(RegistryBytes().find("\"Favorites\"=\"" + favorites + "\""), std::string::npos)
        << RegistryBytes();
    ASSERT_EQ(Boxes.Seen.size(), 1u);
    EXPECT_EQ(Boxes.Seen[0].rfind("Mosswick|1|Imported 3 links in ", 0), 0u) << Boxes.Seen[0];

    // The browser's folders at the top of the tree, in listing order, ready to open.
    TMSTreeNode* root = form.Store().RootNode();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Text(), favorites);
    TMSTreeNode* toolbar = Child(root, "Bookmarks Toolbar");
    ASSERT_TRUE(toolbar);
    toolbar->Expand(false);
    EXPECT_TRUE(Child(toolbar, "Example"));
    EXPECT_EQ(TreeOf(form)->Items().GetFirstNode(), root);
}

TEST_F(FirstStart, CancelEndsWithTheMessageAndNamesNoFolder) {
    Button = "Cancel";
    TMainWindow form(nullptr, Data);
    form.show();
    EXPECT_EQ(Offered.size(), 2u);
    EXPECT_EQ(Boxes.Seen,
              std::vector<std::string>{"Error|3|Could not find 'Favorites' path...|&Abort"});
    EXPECT_TRUE(form.Store().FavoritesPath().empty());
    EXPECT_EQ(RegistryBytes().find("Favorites\"="), std::string::npos);
    EXPECT_FALSE(fs::exists(Home.pathOf("Favorites")));
}

TEST_F(FirstStart, AFolderGivenForTheRunNeverAsks) {
    const std::string given = Home.createDir("Given");
    TMainWindow form(nullptr, Data);
    form.SetFavoritesChoice({given, {}});
    form.show();
    EXPECT_TRUE(Offered.empty());
    EXPECT_TRUE(Boxes.Seen.empty());
    EXPECT_EQ(form.Store().FavoritesPath(), given);
}

} // namespace
