// A long job with its progress dialog: the dialog shows only once the job takes a while, its
// "Cancel" stops the job, and what the job throws reaches the caller after the job has ended.
#include "app/ProgressRun.h"
#include "browsers/BookmarkTree.h"
#include "tests/support/PumpUntil.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Looks through the top-level windows for a progress dialog that is visible, so one that exists
// but is still hidden counts as none. Returns null when there is none.
QProgressDialog* ShownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

TEST(ProgressRun, CancelStopsTheJob) {
    QWidget owner;
    owner.show();
    std::atomic<bool> sawStop{false};
    int barMaximum = -1;
    // Plays the user: waits for the dialog, reads its bar, presses "Cancel".
    QTimer user;
    // The timer can fire only while RunWithProgress lets events through, so a call that blocked
    // them would leave the endless job below running.
    QObject::connect(&user, &QTimer::timeout, [&] {
        QProgressDialog* dialog = ShownDialog();
        // The job's first report is 0 of 100, so the bar is read only after a later report has
        // moved it.
        if (!dialog || dialog->value() <= 0)
            return;
        barMaximum = dialog->maximum();
        user.stop();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "Cancel")
                button->click();
    });
    user.start(5);
    EXPECT_THROW(RunWithProgress(
                     &owner, "Working...",
                     [&](const TBookmarkProgress& Progress) {
                         // The loop has no end of its own: ThrowIfCancelled is the way out. The
                         // remainder keeps the count below its total of 100, so step 250 reports
                         // 50.
                         for (std::size_t done = 0;; ++done) {
                             Progress.Tell(TBookmarkStage::Writing, done % 100, 100);
                             if (Progress.Stop.stop_requested()) {
                                 // Set before the throw, so the check after the call proves that
                                 // the job itself saw the request.
                                 sawStop = true;
                                 Progress.ThrowIfCancelled();
                             }
                             std::this_thread::sleep_for(1ms);
                         }
                     },
                     0ms),
                 EBookmarkCancelled);
    EXPECT_TRUE(sawStop);
    // The bar has its own scale, not the job's 100. The starting -1 would remain if no dialog had
    // been read.
    EXPECT_EQ(barMaximum, 1000);
    EXPECT_EQ(ShownDialog(), nullptr);
}

TEST(ProgressRun, AQuickJobShowsNoDialogAndItsErrorReachesTheCaller) {
    QWidget owner;
    bool shown = false;
    QTimer look;
    // Once true, the flag stays true, so a dialog seen briefly in either run still fails the last
    // check.
    QObject::connect(&look, &QTimer::timeout, [&] { shown = shown || ShownDialog(); });
    look.start(1);
    int ran = 0;
    RunWithProgress(
        &owner, "Quick", [&](const TBookmarkProgress&) { ++ran; }, 10s);
    EXPECT_EQ(ran, 1);
    try {
        RunWithProgress(
            &owner, "Failing",
            [](const TBookmarkProgress&) { throw EBookmarkError("This is not a bookmark file."); },
            10s);
        ADD_FAILURE();
    } catch (const EBookmarkError& error) {
        EXPECT_STREQ(error.what(), "This is not a bookmark file.");
    }
    EXPECT_FALSE(shown);
}
