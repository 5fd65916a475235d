// Building the index of installed objects over 10,000 files: .DAT files only (the game's ObjData),
// OpenRCT2 object folders with object.json, and a mix with .parkobj archives. The files are made
// once in a temporary folder; each run scans them from the start. The goal is well under a second.
// Then the Objects pane's preview of one object: the first image of a scenery group file of 1 to
// 16 MiB (read, decoded, its image table found), and the search for an image table through 16 MiB
// of data that holds none, every place tried. The goal is a preview within a tenth of a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <minizip/zip.h>

#include "checks/ObjectIndex.h"
#include "checks/ObjectPreview.h"
#include "container/tag_DATHEADER.h"
#include "support/GroupFile.h"

namespace fs = std::filesystem;

namespace {

// Gives exactly eight characters for i below a million: 42 becomes "OB000042", which with the
// terminator fills the nine-byte buffer. Larger numbers would be cut short and names would repeat.
std::string Name8(size_t i)
{
    char name[9];
    std::snprintf(name, sizeof name, "OB%06zu", i);
    return name;
}

void WriteDat(const fs::path& path, size_t i)
{
    // A header, a chunk header and a few kilobytes of data, as a typical small scenery object.
    std::string bytes(16 + 5 + 3000, '\x11');
    tag_DATHEADER header;
    header.flags = 1;
    const std::string name = Name8(i);
    // Copies the eight characters without a terminator, since the name field has a fixed width.
    for (size_t c = 0; c < 8; ++c)
        header.name[c] = static_cast<uint8_t>(name[c]);
    // The checksum is derived from the number, not from the contents. Only the low 32 bits of the
    // product are kept, so 1 gives 2654435761 and 2 gives 1013904226. The multiplier is odd, so
    // different numbers below 2^32 give different values.
    header.checksum = static_cast<uint32_t>(i * 2654435761u);
    // Overwrites the start of the buffer, for which the first 16 bytes were set aside; the bytes
    // after the header keep the 0x11 filler.
    header.ToBytes(reinterpret_cast<uint8_t*>(bytes.data()));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An object.json the size of a real one, with names in many languages.
std::string ObjectJson(size_t i)
{
    const std::string name = Name8(i);
    std::string text = "{\n  \"id\": \"someone.scenery_small." + name + "\",\n  \"authors\": [\"Someone\"],\n"
                       "  \"version\": \"1.0\",\n  \"originalId\": \"00000001|" + name + "|0000ABCD\",\n"
                       "  \"sourceGame\": \"custom\",\n  \"objectType\": \"scenery_small\",\n"
                       "  \"properties\": { \"price\": 10, \"removalPrice\": -7, \"cursor\": \"CURSOR_STATUE_DOWN\",\n"
                       "    \"height\": 64, \"shape\": \"4/4\", \"sceneryGroup\": \"rct2.scenery_group.scgtrees\" },\n"
                       "  \"images\": [";
    // The separator goes before each entry except the first, because JSON allows no trailing
    // comma.
    for (int image = 0; image < 8; ++image)
        text += std::string(image ? ", " : "") + "{ \"path\": \"images/" + std::to_string(image) +
                ".png\", \"x\": -16, \"y\": -40 }";
    text += "],\n  \"strings\": { \"name\": {";
    const char* locales[] = {"en-GB", "en-US", "fr-FR", "de-DE", "es-ES", "it-IT", "nl-NL", "sv-SE",
                             "ja-JP", "ko-KR", "zh-CN", "zh-TW", "pt-BR", "pl-PL", "ru-RU", "cs-CZ"};
    for (size_t l = 0; l < std::size(locales); ++l)
        text += std::string(l ? ", " : " ") + "\"" + locales[l] + "\": \"Object number " + std::to_string(i) + "\"";
    text += " } }\n}\n";
    return text;
}

void WriteParkObj(const fs::path& path, size_t i)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return;
    const std::string json = ObjectJson(i);
    // Zeroed, so the entries carry no date or attributes of their own.
    zip_fileinfo info {};
    zipOpenNewFileInZip(zip, "object.json", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
    zipWriteInFileInZip(zip, json.data(), static_cast<unsigned>(json.size()));
    // An entry must be closed before the next one is opened, and zipClose comes last because it
    // writes the archive's central directory.
    zipCloseFileInZip(zip);
    const std::string image(600, '\x42');
    // Method 0 stores the picture uncompressed, unlike object.json above, which is deflated at
    // level 6.
    zipOpenNewFileInZip(zip, "images/0.png", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    zipWriteInFileInZip(zip, image.data(), static_cast<unsigned>(image.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
}

// A folder tree of files made once per process and removed at exit.
class CObjectTree {
public:
    // The tag keeps the trees of one process apart, and the process id keeps simultaneous runs
    // apart.
    CObjectTree(const char* tag, size_t dats, size_t jsons, size_t parkobjs)
        : m_root(fs::temp_directory_path() / (std::string("corvane-bench-") + tag + "-" + std::to_string(::getpid())))
    {
        // Clears what an earlier process with the same id may have left, which would otherwise be
        // scanned too.
        fs::remove_all(m_root);
        // The number runs on through all three loops, so no name is used twice. The mixed tree has
        // .DAT files from 0, folders from 6000 and archives from 8000.
        size_t n = 0;
        for (size_t i = 0; i < dats; ++i, ++n)
            WriteDat(Folder(n) / (Name8(n) + ".DAT"), n);
        for (size_t i = 0; i < jsons; ++i, ++n) {
            // Each object needs a folder of its own, as the file inside is called object.json
            // every time.
            const fs::path folder = Folder(n) / ("someone.scenery_small." + Name8(n));
            fs::create_directories(folder);
            std::ofstream(folder / "object.json") << ObjectJson(n);
        }
        for (size_t i = 0; i < parkobjs; ++i, ++n)
            WriteParkObj(Folder(n) / (Name8(n) + ".parkobj"), n);
        m_files = n;
    }
    ~CObjectTree()
    {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal cannot throw out of the
        // destructor.
        fs::remove_all(m_root, ignored);
    }

    std::string Root() const { return m_root.string(); }
    size_t Files() const { return m_files; }

private:
    // A hundred files a folder, two levels deep, as players sort their downloads.
    fs::path Folder(size_t n) const
    {
        // Both divisions drop the remainder: file 1234 goes to set1/pack12, and 10,000 files fill
        // set0 to set9 with ten packs each.
        const fs::path folder = m_root / ("set" + std::to_string(n / 1000)) / ("pack" + std::to_string(n / 100));
        fs::create_directories(folder);
        return folder;
    }

    fs::path m_root;
    size_t m_files = 0;
};

void RunScan(benchmark::State& state, const CObjectTree& tree)
{
    size_t objects = 0;
    for (auto _ : state) {
        const auto index = CObjectIndex::Build({tree.Root()});
        // A build without a result counts as zero objects, which then shows in the counter instead
        // of stopping the run.
        objects = index ? index->GetObjects().size() : 0;
        benchmark::DoNotOptimize(objects);
    }
    state.counters["files"] = static_cast<double>(tree.Files());
    state.counters["objects"] = static_cast<double>(objects);
    // Counts files, not objects, so the reported items per second are files scanned per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tree.Files()));
}

void BM_IndexTenThousandDats(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count. The tree is made on the first call, before the timed loop.
    static const CObjectTree tree("dat", 10000, 0, 0);
    RunScan(state, tree);
}

void BM_IndexTenThousandObjectJsons(benchmark::State& state)
{
    static const CObjectTree tree("json", 0, 10000, 0);
    RunScan(state, tree);
}

void BM_IndexTenThousandMixed(benchmark::State& state)
{
    static const CObjectTree tree("mixed", 6000, 2000, 2000);
    RunScan(state, tree);
}

void BM_PreviewOfGroupFile(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const fs::path path = fs::temp_directory_path() / ("corvane-bench-preview-" + std::to_string(::getpid()) + ".DAT");
    const std::vector<uint8_t> file = bench::MakeGroupObjectFile(size);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    bool shown = false;
    for (auto _ : state) {
        const tag_OBJECTPREVIEW preview = ReadDatPreview(path.string());
        shown = preview.sprite != nullptr;
        benchmark::DoNotOptimize(shown);
    }
    std::error_code ignored;
    fs::remove(path, ignored);
    if (!shown)
        state.SkipWithError("no preview");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_ImageTableSearchWithoutTable(benchmark::State& state)
{
    std::vector<uint8_t> data(16u << 20);
    uint32_t value = 12345;
    for (uint8_t& byte : data) {
        value = value * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(value >> 24);
    }
    for (auto _ : state) {
        tag_IMAGETABLE table;
        const bool found = LocateImageTable(data.data(), data.size(), 12, table);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

} // namespace

BENCHMARK(BM_PreviewOfGroupFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageTableSearchWithoutTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexTenThousandDats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexTenThousandObjectJsons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexTenThousandMixed)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
