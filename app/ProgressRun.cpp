#include "app/ProgressRun.h"

#include "app/StartUp.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

namespace {

// How often the window looks at the job's progress.
constexpr std::chrono::milliseconds PollInterval{40};

// What the job tells, read by the window thread.
struct TSharedProgress {
    std::atomic<TBookmarkStage> Stage{TBookmarkStage::Reading};
    std::atomic<std::size_t> Done{0};
    std::atomic<std::size_t> Total{0};
    std::atomic<bool> Finished{false};
};

// The bar in steps of a thousandth, so that byte counts fit its int range.
void ShowProgress(QProgressDialog& Dialog, const TSharedProgress& Shared) {
    const std::size_t total = Shared.Total;
    if (total == 0) {
        Dialog.setRange(0, 0); // no measure: a busy bar
        return;
    }
    Dialog.setRange(0, 1000);
    const std::size_t done = std::min<std::size_t>(Shared.Done, total);
    Dialog.setValue(static_cast<int>(done * 1000 / total));
}

} // namespace

void RunWithProgress(QWidget* Owner, const QString& Label,
                     const std::function<void(const TBookmarkProgress& Progress)>& Job,
                     std::chrono::milliseconds ShowAfter) {
    TSharedProgress shared;
    std::exception_ptr failure;
    std::stop_source stop;
    TBookmarkProgress progress;
    progress.Stop = stop.get_token();
    progress.Report = [&shared](TBookmarkStage Stage, std::size_t Done, std::size_t Total) {
        shared.Stage = Stage;
        shared.Total = Total;
        shared.Done = Done;
    };

    QProgressDialog dialog(Label, QStringLiteral("Cancel"), 0, 0, Owner);
    dialog.setWindowTitle(ApplicationTitle);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.reset(); // not shown until the job has taken ShowAfter
    QObject::connect(&dialog, &QProgressDialog::canceled, [&stop] { stop.request_stop(); });

    std::jthread worker([&] {
        try {
            Job(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        shared.Finished = true;
    });
    const auto shownAt = std::chrono::steady_clock::now() + ShowAfter;
    while (!shared.Finished) {
        if (!dialog.isVisible() && !stop.stop_requested() &&
            std::chrono::steady_clock::now() >= shownAt)
            dialog.show();
        if (dialog.isVisible())
            ShowProgress(dialog, shared);
        // Until the dialog shows, the window takes no keys or clicks: no other command may start
        // while the job runs. Once it shows, it is modal and takes them itself.
        QEventLoop wait;
        QTimer::singleShot(PollInterval, &wait, &QEventLoop::quit);
        wait.exec(dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    dialog.hide();
    if (failure)
        std::rethrow_exception(failure);
}
