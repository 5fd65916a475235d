// The editor with large scenery groups (1 to 16 MiB of object data, about 546 sprites per MiB),
// on Qt's offscreen platform: starting the editor with the object file until its window, with the
// contents tree, has been painted first (next to starting it without a file), opening the file in
// the started editor until painted, and selecting a sprite in the tree until the sprite has been
// painted in the right pane. Opening is followed by a plain read() of the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/CChildFrame.h"
#include "shell/CDocManagerEx.h"
#include "shell/CMainFrame.h"
#include "shell/CPLOVEXApp.h"
#include "shell/CProblemsPane.h"
#include "support/GroupFile.h"
#include "uibase/CView.h"
#include "views/CLeftView.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
// Sizes of the object data before encoding. The file on disk is encoded, so its own size differs,
// and that is the one Report shows as file_MiB.
constexpr size_t kSizesMiB[] = {1, 2, 4, 8, 16};

// The started editor, with a home folder of its own so that no profile of the user's is read or
// written, and the object files of each size.
class Editor {
public:
    Editor()
    {
        // The folder, the environment and the settings paths are all redirected before CPLOVEXApp
        // is made, because whatever it looks up while starting must already lead into the
        // temporary home. QSettings keeps a separate path for each format, hence the two setPath
        // calls.
        const QString config = m_home.path() + QStringLiteral("/.config");
        QDir().mkpath(config);
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        m_app = std::make_unique<CPLOVEXApp>();
        m_started = m_app->InitInstance({QStringLiteral("corvane")});
        if (m_started) {
            m_app->GetMainFrame()->resize(1024, 768);
            QApplication::processEvents();
        }
    }
    ~Editor()
    {
        if (m_started) {
            m_app->GetDocManager()->CloseAllDocuments();
            m_app->ExitInstance();
        }
    }

    bool Started() const { return m_started; }
    CPLOVEXApp& App() { return *m_app; }

    // Writes the file on the first request for a size and returns the remembered path afterwards,
    // so BM_Open, BM_Read and BM_SelectSprite share one file per size. The reference stays valid
    // while other sizes are added, since std::map never moves its elements. The benchmarks call it
    // before their timed loops, which keeps generation out of the results.
    const std::string& ObjectFile(size_t mib)
    {
        // operator[] inserts an empty string for a new size, and that empty string marks the file
        // as not yet written.
        std::string& path = m_files[mib];
        if (path.empty()) {
            path = (m_home.path() + QStringLiteral("/GROUP%1.DAT").arg(mib)).toStdString();
            const std::vector<uint8_t> file = bench::MakeGroupObjectFile(mib * kMiB);
            std::FILE* out = std::fopen(path.c_str(), "wb");
            std::fwrite(file.data(), 1, file.size(), out);
            std::fclose(out);
        }
        return path;
    }

private:
    // Declared before m_app so that it is destroyed after it: the folder with the settings and
    // object files is removed only once the application object is gone.
    QTemporaryDir m_home;
    std::unique_ptr<CPLOVEXApp> m_app;
    bool m_started = false;
    std::map<size_t, std::string> m_files;
};

// The benchmark functions reach the editor through this pointer. It does not own it: the Editor
// lives in main, which sets the pointer before the benchmarks run.
Editor* g_editor = nullptr;

// Paints the main window and everything in it now, as the first frame after the open would.
void PaintWindow(CMainFrame& frame)
{
    // Events posted by the open are handled first, so that the grab shows their outcome. grab()
    // then renders the widget and its children synchronously, without waiting for a paint event.
    QApplication::processEvents();
    const QPixmap picture = frame.grab();
    benchmark::DoNotOptimize(picture.cacheKey());
}

// The size is the offset of the file's end. If the file cannot be opened, lseek gives -1 and the
// result is 0.
uint64_t FileBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return size > 0 ? uint64_t(size) : 0;
}

// bytes is the amount for one iteration and is multiplied by the iteration count here. BM_Open and
// BM_Read both pass the encoded file's size, so their throughputs can be compared directly.
void Report(benchmark::State& state, uint64_t bytes, size_t sprites)
{
    state.counters["sprites"] = static_cast<double>(sprites);
    state.counters["file_MiB"] = static_cast<double>(bytes) / kMiB;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

size_t SpriteCount(CMainFrame& frame)
{
    CChildFrame* child = frame.GetActiveChildFrame();
    QTreeWidgetItem* images = child ? child->GetLeftView()->GetImagesItem() : nullptr;
    return images ? size_t(images->childCount()) : 0;
}

void BM_Open(benchmark::State& state, size_t mib)
{
    CPLOVEXApp& app = g_editor->App();
    const std::string& path = g_editor->ObjectFile(mib);
    size_t sprites = 0;
    for (auto _ : state) {
        if (!app.GetDocManager()->OpenDocumentFile(QString::fromStdString(path))) {
            state.SkipWithError("open failed");
            break;
        }
        PaintWindow(*app.GetMainFrame());
        // Counting, closing and handling the events that follow are not timed, and each iteration
        // starts with the documents of the last one closed.
        state.PauseTiming();
        sprites = SpriteCount(*app.GetMainFrame());
        app.GetDocManager()->CloseAllDocuments();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Report(state, FileBytes(path), sprites);
}

// A second editor started as `corvane FILE` starts (the first one waits hidden), until its first
// frame is painted; without a file when mib is 0.
void BM_Start(benchmark::State& state, size_t mib)
{
    const std::string path = mib ? g_editor->ObjectFile(mib) : std::string();
    g_editor->App().GetMainFrame()->hide();
    QStringList arguments{QStringLiteral("corvane")};
    if (!path.empty())
        arguments.append(QString::fromStdString(path));
    size_t sprites = 0;
    for (auto _ : state) {
        auto app = std::make_unique<CPLOVEXApp>();
        if (!app->InitInstance(arguments)) {
            state.SkipWithError("the editor did not start");
            break;
        }
        app->GetMainFrame()->resize(1024, 768);
        PaintWindow(*app->GetMainFrame());
        state.PauseTiming();
        sprites = SpriteCount(*app->GetMainFrame());
        app->GetDocManager()->CloseAllDocuments();
        app->ExitInstance();
        app.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    g_editor->App().GetMainFrame()->show();
    QApplication::processEvents();
    Report(state, path.empty() ? 0 : FileBytes(path), sprites);
}

// The Problems pane's checks of an opened group, as after each edit: how long the editor's own
// thread is held by the checks run on it (Refresh), by handing them to their thread (the copy of
// the document they check), and until their findings are shown.
enum class ChecksPart { OnTheEditorsThread, HandedOver, UntilShown };

void BM_Checks(benchmark::State& state, size_t mib, ChecksPart part)
{
    CPLOVEXApp& app = g_editor->App();
    const std::string& path = g_editor->ObjectFile(mib);
    CMainFrame& frame = *app.GetMainFrame();
    CProblemsPane* pane = frame.GetProblemsPane();
    if (!app.GetDocManager()->OpenDocumentFile(QString::fromStdString(path))) {
        state.SkipWithError("open failed");
        return;
    }
    // Modified, as after an edit: the checks then work out the header the saved file would get.
    frame.GetActiveChildFrame()->GetTemplateDocument()->SetModifiedFlag(true);
    pane->show();
    PaintWindow(frame);
    while (pane->IsChecking())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    size_t findings = 0;
    for (auto _ : state) {
        if (part == ChecksPart::OnTheEditorsThread) {
            pane->Refresh();
        } else {
            pane->RefreshInBackground();
            if (part == ChecksPart::HandedOver)
                state.PauseTiming();
            while (pane->IsChecking())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (part == ChecksPart::HandedOver)
                state.ResumeTiming();
        }
        findings = pane->GetFindings().size();
    }
    pane->hide();
    frame.GetActiveChildFrame()->GetTemplateDocument()->SetModifiedFlag(false);
    app.GetDocManager()->CloseAllDocuments();
    QApplication::processEvents();
    state.counters["findings"] = static_cast<double>(findings);
    Report(state, FileBytes(path), 0);
}

// Selecting sprites spread over the whole group, the tree scrolled to each.
void BM_SelectSprite(benchmark::State& state, size_t mib)
{
    CPLOVEXApp& app = g_editor->App();
    const std::string& path = g_editor->ObjectFile(mib);
    if (!app.GetDocManager()->OpenDocumentFile(QString::fromStdString(path))) {
        state.SkipWithError("open failed");
        return;
    }
    CMainFrame& frame = *app.GetMainFrame();
    PaintWindow(frame);
    CChildFrame* child = frame.GetActiveChildFrame();
    CLeftView& tree = *child->GetLeftView();
    QTreeWidgetItem* images = tree.GetImagesItem();
    const size_t sprites = SpriteCount(frame);
    // Besides reporting an empty group, this keeps the modulo in the loop from dividing by zero.
    if (sprites == 0) {
        state.SkipWithError("no sprites");
        return;
    }
    images->setExpanded(true);
    size_t next = 0;
    for (auto _ : state) {
        tree.setCurrentItem(images->child(int(next)));
        QApplication::processEvents();
        // The current view is asked for on each pass, not kept from before the loop, so the
        // picture is of whichever view is current after the selection.
        const QPixmap picture = child->GetCurrentView()->GetWidget()->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
        // 997 is prime, so each sprite is visited before one repeats unless the count is a
        // multiple of 997. With 546 sprites the selection goes 0, 451, 356 and so on, far enough
        // apart to make the tree scroll.
        next = (next + 997) % sprites;
    }
    app.GetDocManager()->CloseAllDocuments();
    QApplication::processEvents();
    state.counters["sprites"] = static_cast<double>(sprites);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_Read(benchmark::State& state, size_t mib)
{
    const std::string& path = g_editor->ObjectFile(mib);
    // Allocated to the exact file size outside the loop, so only the open, reads and close are
    // timed and a full read returns buffer.size().
    std::vector<uint8_t> buffer(FileBytes(path));
    for (auto _ : state) {
        if (bench::PlainRead(path, buffer) != buffer.size())
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    Report(state, buffer.size(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Editor editor;
    if (!editor.Started()) {
        std::fprintf(stderr, "bench_editor: the editor did not start\n");
        return 1;
    }
    g_editor = &editor;
    benchmark::RegisterBenchmark("EditorStart/no file", BM_Start, size_t{0})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const size_t mib : {size_t{4}, size_t{16}}) {
        benchmark::RegisterBenchmark(("EditorStart/" + std::to_string(mib) + "MiB").c_str(), BM_Start, mib)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("EditorStart/no file", BM_Start, size_t{0})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const size_t mib : kSizesMiB) {
        const std::string size = std::to_string(mib) + "MiB";
        benchmark::RegisterBenchmark(("EditorOpen/" + size).c_str(), BM_Open, mib)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("read()/same file as EditorOpen/" + size).c_str(), BM_Read, mib)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (const auto& [name, part] :
         {std::pair{"EditorChecks/on the editor's thread/16MiB", ChecksPart::OnTheEditorsThread},
          std::pair{"EditorChecks/handed to their thread/16MiB", ChecksPart::HandedOver},
          std::pair{"EditorChecks/until shown/16MiB", ChecksPart::UntilShown}})
        benchmark::RegisterBenchmark(name, BM_Checks, size_t{16}, part)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const size_t mib : kSizesMiB)
        benchmark::RegisterBenchmark(("EditorSelectSprite/" + std::to_string(mib) + "MiB").c_str(), BM_SelectSprite, mib)
            ->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_editor = nullptr;
    return 0;
}
