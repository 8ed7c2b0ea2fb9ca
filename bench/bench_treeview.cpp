// The tree control with 100,000 nodes, one folder holding 20,000 of them: opening that folder,
// scrolling one page, painting, and a Shift click that selects 1,000 rows, each with the repaint
// that follows. The rows_painted counter shows that a paint visits only the rows in view.
#include "treeview/MSTreeView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

// The node total includes the root and the folders themselves, not just the links.
constexpr int kNodes = 100000;
constexpr int kBigFolder = 20000;
constexpr int kRange = 1000;

// One window and tree shared by all four benchmarks. Expansion, scroll position, selection and
// PaintedRows carry over from one to the next, so each benchmark first sets up the state it
// depends on and can also run alone under a filter.
struct TBench {
    TMSTreeView View;
    TImageList Images{nullptr};
    TMSTreeNode* Root = nullptr;
    TMSTreeNode* Big = nullptr;
    long PaintedRows = 0;

    TBench() {
        for (const Qt::GlobalColor color : {Qt::gray, Qt::green, Qt::red, Qt::yellow}) {
            QPixmap pixmap(16, 16);
            pixmap.fill(color);
            Images.Add(pixmap);
        }
        View.SetImages(&Images);
        View.SetMultiSelect(true);
        View.SetDragMode(dmAutomatic);
        // Both handlers feed one counter, so a row is counted whichever of the two images the view
        // asks for.
        View.OnGetImageIndex = [this](void*, TMSTreeNode*) { ++PaintedRows; };
        View.OnGetSelectedIndex = [this](void*, TMSTreeNode*) { ++PaintedRows; };
        View.resize(800, 600);

        TMSTreeNodes& items = View.Items();
        items.BeginUpdate();
        Root = items.Add(nullptr, "Favorites");
        Big = items.AddChild(Root, "Big folder");
        for (int i = 0; i < kBigFolder; ++i)
            items.AddChild(Big, "link " + std::to_string(i) + ".url");
        // Counts the root, the big folder and its links: 20,002. The remaining 79,998 nodes go
        // into folders of 1 + 99 nodes: 799 full ones, then a last one with 97 links.
        int made = 2 + kBigFolder;
        for (int f = 0; made < kNodes; ++f) {
            TMSTreeNode* folder = items.AddChild(Root, "folder " + std::to_string(f));
            ++made;
            for (int i = 0; i < 99 && made < kNodes; ++i, ++made)
                items.AddChild(folder, "bookmark " + std::to_string(i) + ".url");
        }
        items.EndUpdate();
        Root->Expand(false);
        View.show();
        QApplication::processEvents();
    }

    // repaint() paints before it returns, where update() would only queue the paint, so the cost
    // lands inside the timed section.
    void Paint() { View.viewport()->repaint(); }

    // Sends a real press and release to the middle of the node's rectangle. The row must be
    // scrolled into view first, which is why callers use SetTopItem beforehand.
    void Click(TMSTreeNode* Node, Qt::KeyboardModifiers Modifiers) {
        const TRect r = Node->DisplayRect(true);
        const QPointF at((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
        const QPointF global = View.viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Modifiers);
        QApplication::sendEvent(View.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Modifiers);
        QApplication::sendEvent(View.viewport(), &release);
    }
};

// Built on the first call, which must come after main has created the QApplication, since widgets
// cannot exist without one.
TBench& Bench() {
    static TBench bench;
    return bench;
}

void BM_ExpandBigFolder(benchmark::State& state) {
    TBench& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        // Collapsing and its repaint stay off the clock, so the timing covers only the expansion
        // and the paint after it.
        b.Big->Collapse(false);
        b.Paint();
        state.ResumeTiming();
        b.Big->Expand(false);
        b.Paint();
    }
}

void BM_ScrollOnePage(benchmark::State& state) {
    TBench& b = Bench();
    b.Big->Expand(false);
    b.View.SetTopItem(b.Big);
    b.Paint();
    QScrollBar* bar = b.View.verticalScrollBar();
    for (auto _ : state) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        b.Paint();
        // Rewinds once a page or less remains, so the next timed step is a full page. With a
        // maximum of 1000 and a page of 30, 970 rewinds while 969 still steps to 999.
        if (bar->value() >= bar->maximum() - bar->pageStep()) {
            state.PauseTiming();
            b.View.SetTopItem(b.Big);
            state.ResumeTiming();
        }
    }
}

void BM_Paint(benchmark::State& state) {
    TBench& b = Bench();
    b.Big->Expand(false);
    b.View.SetTopItem(b.Big->Item(kBigFolder / 2));
    long paints = 0;
    // Zeroed on every call, because building the window, other benchmarks and the library's own
    // trial runs of this function also add to the counter.
    b.PaintedRows = 0;
    for (auto _ : state) {
        b.Paint();
        ++paints;
    }
    state.counters["rows_painted"] = paints ? double(b.PaintedRows) / double(paints) : 0;
    state.counters["rows_in_view"] = b.View.VisibleRowCount();
}

void BM_ShiftRange(benchmark::State& state) {
    TBench& b = Bench();
    b.Big->Expand(false);
    TMSTreeNode* anchor = b.Big->Item(5000);
    // Both ends belong to the range: rows 5000 to 5999 make exactly kRange rows.
    TMSTreeNode* far = b.Big->Item(5000 + kRange - 1);
    for (auto _ : state) {
        state.PauseTiming();
        b.View.SetTopItem(anchor);
        // The plain click resets the selection to the anchor row, so each pass selects the range
        // anew instead of finding it already selected.
        b.Click(anchor, Qt::NoModifier);
        b.View.SetTopItem(far);
        b.Paint();
        state.ResumeTiming();
        b.Click(far, Qt::ShiftModifier);
        b.Paint();
        if (b.View.SelectionCount() != kRange)
            state.SkipWithError("the range did not select every row");
    }
}

} // namespace

BENCHMARK(BM_ExpandBigFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftRange)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must happen before the QApplication is constructed, as that is when Qt picks its platform. A
    // value already set by the user wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argv, and Initialize takes out the
    // benchmark ones; whatever is left is reported as an error.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
