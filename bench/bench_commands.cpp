// Whole-document work at 1, 2, 4, 8 and 16 MiB of object data, with sprites like those of a large
// real scenery group (about 546 per MiB: 8,735 in 16 MiB): opening the object file, saving it as an
// object file, saving a document built from bitmaps as a template, and the info, sprites (to a
// temporary folder, as BMP and as PNG), lint and build (from those bitmaps) commands as corvane-cli
// runs them. Each is followed by a plain read() of the same object file, so that the ratio to the
// cost of reading the file can be read off one run. Also the sprites encoded without their files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checks/Lint.h"
#include "cli/CliCommands.h"
#include "document/CPLOVEXDoc.h"
#include "framework/Messages.h"
#include "sprites/BitmapFile.h"
#include "sprites/CRctImage.h"
#include "sprites/PngFile.h"
#include "support/GroupFile.h"

namespace fs = std::filesystem;

// Heap bytes held through operator new while counting, and the most held since counting began:
// the peak memory of opening is read from these. Only the open counts: the counters are shared by
// every thread, and work spread over threads would otherwise spend its time waiting for them,
// which the program itself never does. Each block carries what it added to the count in front of
// it (the block's own alignment kept), so that it takes off what it put on whenever it is freed.
namespace {

std::atomic<bool> g_counting{false};
std::atomic<size_t> g_heapInUse{0};
std::atomic<size_t> g_heapPeak{0};

// The count the block added, and whether it was counted.
struct BlockHeader {
    size_t counted;
    bool counting;
};
constexpr size_t kHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(kHeader >= sizeof(BlockHeader));

void* CountedAllocation(size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size));
    if (block == nullptr)
        throw std::bad_alloc();
    BlockHeader header{0, g_counting.load(std::memory_order_relaxed)};
    if (header.counting) {
        // What the program's own block would hold, without the header.
        header.counted = malloc_usable_size(block) - kHeader;
        const size_t inUse = g_heapInUse += header.counted;
        for (size_t peak = g_heapPeak; inUse > peak && !g_heapPeak.compare_exchange_weak(peak, inUse);) {
        }
    }
    std::memcpy(block, &header, sizeof header);
    return block + kHeader;
}

void CountedRelease(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    BlockHeader header;
    std::memcpy(&header, block, sizeof header);
    if (header.counting)
        g_heapInUse -= header.counted;
    std::free(block);
}

// Starts counting; what is held now.
size_t StartHeapCount()
{
    g_counting = true;
    return g_heapPeak = g_heapInUse.load();
}

void StopHeapCount() { g_counting = false; }

} // namespace

void* operator new(size_t size) { return CountedAllocation(size); }
void* operator new[](size_t size) { return CountedAllocation(size); }
void operator delete(void* block) noexcept { CountedRelease(block); }
void operator delete[](void* block) noexcept { CountedRelease(block); }
void operator delete(void* block, size_t) noexcept { CountedRelease(block); }
void operator delete[](void* block, size_t) noexcept { CountedRelease(block); }

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kSizesMiB[] = {1, 2, 4, 8, 16};

class SilentSink final : public IMessageSink {
public:
    void ShowMessage(const std::string&, MessageKind) override {}
    bool AskYesNo(const std::string&) override { return false; }
};

SilentSink g_sink;

void UseBenchSettings()
{
    SetMessageSink(&g_sink);
    CPLOVEXDoc::SetNewTypeChooser([] { return 7; });
}

// Runs corvane-cli's commands in-process, with standard output thrown away; the command installs
// its own message sink and new-type choice for its time, after which the benchmark's are back.
int RunQuietly(const std::vector<std::string>& args)
{
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    const int status = RunCli(args);
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(devNull);
    UseBenchSettings();
    return status;
}

// The files of one size, made when a benchmark first needs them: the object file and its sprites
// as bitmaps (written by the sprites command).
struct SizeFiles {
    std::string objectFile;
    uint64_t fileBytes = 0;
    size_t sprites = 0;
    std::string bitmapFolder;
    std::vector<std::string> bitmaps;
};

class BenchFiles {
public:
    BenchFiles()
    {
        m_dir = fs::temp_directory_path() / ("corvane-bench-commands-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        UseBenchSettings();
    }
    ~BenchFiles()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    fs::path Path(const std::string& name) const { return m_dir / name; }

    const SizeFiles& ObjectFile(size_t mib)
    {
        SizeFiles& files = m_sizes[mib];
        if (!files.objectFile.empty())
            return files;
        files.objectFile = Path("IN" + std::to_string(mib) + ".DAT").string();
        const Bytes file = bench::MakeGroupObjectFile(mib * kMiB);
        std::FILE* out = std::fopen(files.objectFile.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        files.fileBytes = file.size();
        CPLOVEXDoc doc;
        if (doc.OnOpenDocument(files.objectFile))
            files.sprites = doc.GetImageList().size();
        return files;
    }

    const SizeFiles& Bitmaps(size_t mib)
    {
        ObjectFile(mib);
        SizeFiles& files = m_sizes[mib];
        if (!files.bitmapFolder.empty())
            return files;
        files.bitmapFolder = Path("BMP" + std::to_string(mib)).string();
        RunQuietly({"sprites", files.objectFile, files.bitmapFolder});
        for (size_t i = 0; i < files.sprites; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/%03zu.bmp", i);
            if (fs::exists(files.bitmapFolder + name))
                files.bitmaps.push_back(files.bitmapFolder + name);
        }
        return files;
    }

private:
    fs::path m_dir;
    std::map<size_t, SizeFiles> m_sizes;
};

BenchFiles& Files()
{
    static BenchFiles files;
    return files;
}

void Report(benchmark::State& state, const SizeFiles& files)
{
    state.counters["sprites"] = static_cast<double>(files.sprites);
    state.counters["file_MiB"] = static_cast<double>(files.fileBytes) / kMiB;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.fileBytes));
}

// The object file read whole with plain read() calls into a buffer made once.
void BM_Read(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().ObjectFile(mib);
    Bytes buffer(files.fileBytes);
    for (auto _ : state) {
        if (bench::PlainRead(files.objectFile, buffer) != buffer.size())
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    Report(state, files);
}

// Also the most heap the open held, the opened document included, next to the bound of the file
// size plus twice the object data plus 16 MiB.
void BM_Open(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().ObjectFile(mib);
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = StartHeapCount();
        {
            CPLOVEXDoc doc;
            if (!doc.OnOpenDocument(files.objectFile))
                state.SkipWithError("open failed");
            benchmark::DoNotOptimize(doc.GetImageList().data());
        }
        StopHeapCount();
        peak = std::max(peak, g_heapPeak - before);
    }
    Report(state, files);
    state.counters["peak_heap_MiB"] = static_cast<double>(peak) / kMiB;
    state.counters["bound_MiB"] = static_cast<double>(files.fileBytes + 2 * mib * kMiB) / kMiB + 16;
}

void BM_SaveObjectFile(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().ObjectFile(mib);
    CPLOVEXDoc doc;
    if (!doc.OnOpenDocument(files.objectFile))
        state.SkipWithError("open failed");
    const std::string out = Files().Path("OUT" + std::to_string(mib) + ".DAT").string();
    for (auto _ : state)
        if (!doc.OnSaveDocument(out))
            state.SkipWithError("save failed");
    Report(state, files);
}

// A template names the bitmaps its sprites came from, so the document is built from the bitmaps.
void BM_SaveTemplate(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().Bitmaps(mib);
    CPLOVEXDoc doc;
    if (!doc.OnNewDocument())
        state.SkipWithError("no new document");
    for (const std::string& bitmap : files.bitmaps) {
        auto image = std::make_unique<CRctImage>(static_cast<int32_t>(doc.GetImageList().size()));
        if (!image->LoadBitmapFile(bitmap))
            state.SkipWithError("bitmap not read");
        doc.GetImageList().push_back(std::move(image));
    }
    const std::string out = Files().Path("OUT" + std::to_string(mib) + ".DAX").string();
    for (auto _ : state)
        if (!doc.OnSaveDocument(out))
            state.SkipWithError("save failed");
    Report(state, files);
}

void BM_Info(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().ObjectFile(mib);
    for (auto _ : state)
        if (RunQuietly({"info", files.objectFile}) != kExitOk)
            state.SkipWithError("info failed");
    Report(state, files);
}

void BM_Sprites(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().ObjectFile(mib);
    const std::string folder = Files().Path("SPRITES" + std::to_string(mib)).string();
    for (auto _ : state)
        if (RunQuietly({"sprites", files.objectFile, folder}) != kExitOk)
            state.SkipWithError("sprites failed");
    Report(state, files);
}

void BM_SpritesPng(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().ObjectFile(mib);
    const std::string folder = Files().Path("PNG" + std::to_string(mib)).string();
    for (auto _ : state)
        if (RunQuietly({"sprites", files.objectFile, folder, "--png"}) != kExitOk)
            state.SkipWithError("sprites --png failed");
    Report(state, files);
}

// The pictures alone, without the files: every sprite encoded as the sprites command encodes it.
void BM_EncodePictures(benchmark::State& state, size_t mib, const ImageFormat* format)
{
    const SizeFiles& files = Files().ObjectFile(mib);
    CPLOVEXDoc doc;
    if (!doc.OnOpenDocument(files.objectFile))
        state.SkipWithError("open failed");
    std::vector<uint8_t> file;
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& image : doc.GetImageList()) {
            const DisplayImage* display = image->GetDisplayBitmap();
            if (display && format->encode(*display, image->xOffset, image->yOffset, file))
                bytes += file.size();
            image->ReleaseDisplayBitmap();
        }
        state.counters["written_MiB"] = static_cast<double>(bytes) / kMiB;
    }
    Report(state, files);
}

void BM_Lint(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().ObjectFile(mib);
    for (auto _ : state)
        RunQuietly({"lint", files.objectFile});
    Report(state, files);
}

// The checks alone, on the opened document.
void BM_LintDocument(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().ObjectFile(mib);
    CPLOVEXDoc doc;
    if (!doc.OnOpenDocument(files.objectFile))
        state.SkipWithError("open failed");
    size_t findings = 0;
    for (auto _ : state)
        findings = LintDocument(doc, tag_LINTOPTIONS{}).size();
    state.counters["findings"] = static_cast<double>(findings);
    Report(state, files);
}

void BM_Build(benchmark::State& state, size_t mib)
{
    const SizeFiles& files = Files().Bitmaps(mib);
    std::vector<std::string> args = {"build", Files().Path("BUILT" + std::to_string(mib) + ".DAT").string()};
    for (const std::string& bitmap : files.bitmaps) {
        args.push_back("--sprite");
        args.push_back(bitmap);
    }
    for (auto _ : state)
        if (RunQuietly(args) != kExitOk)
            state.SkipWithError("build failed");
    Report(state, files);
}

using SizeBenchmark = void (*)(benchmark::State&, size_t);

void Register(const char* name, SizeBenchmark run)
{
    for (const size_t mib : kSizesMiB) {
        std::string title = name;
        title.append("/").append(std::to_string(mib)).append("MiB");
        benchmark::RegisterBenchmark(title.c_str(), run, mib)->Unit(benchmark::kMillisecond)->UseRealTime();
        title.insert(0, "read()/same file as ");
        benchmark::RegisterBenchmark(title.c_str(), BM_Read, mib)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv)
{
    Register("Open", BM_Open);
    Register("SaveObjectFile", BM_SaveObjectFile);
    Register("SaveTemplate", BM_SaveTemplate);
    Register("InfoCommand", BM_Info);
    Register("SpritesCommand", BM_Sprites);
    Register("SpritesPngCommand", BM_SpritesPng);
    Register("LintCommand", BM_Lint);
    Register("LintDocument", BM_LintDocument);
    for (const ImageFormat* format : {&kPngImageFormat, &kBmpImageFormat})
        for (const size_t mib : {size_t{4}, size_t{16}})
            benchmark::RegisterBenchmark(
                (std::string("Encode") + format->name + "Pictures/" + std::to_string(mib) + "MiB").c_str(),
                BM_EncodePictures, mib, format)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    Register("BuildCommand", BM_Build);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
