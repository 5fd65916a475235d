/*
 * Checks an open object document against a table of rules for the two games and returns what it
 * finds as a list of messages with a level and a place. LintDocument makes a CLinter for one run;
 * the linter goes through the rule table in order, calls each check that the object type asks for
 * once, and the checks append to one shared list. Several rules can belong to one check, so
 * choices such as errors only or index checks only are made per check, and the list is filtered by
 * level afterwards. Checks that look at installed objects do nothing when no index with folders
 * was given. MergeIndexFindings puts the results of a later index-only run into an earlier full
 * list at the places a full run would have given them.
 */
#include "checks/Lint.h"

#include <algorithm>
#include <array>
#include <bit>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <system_error>

#include "checks/ObjectIndex.h"
#include "checks/OpenRct2Names.h"
#include "container/CDatHeader.h"
#include "container/ChunkWords.h"
#include "container/ObjectType.h"
#include "document/CPLOVEXDoc.h"
#include "document/ObjectTypes.h"
#include "document/SmallScenery.h"
#include "framework/Format.h"
#include "framework/GameText.h"
#include "framework/Parallel.h"
#include "framework/Paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Exactly this many members still pass; the 129th brings too-many-members.
constexpr size_t kOriginalGameMemberSlots = 128;
// Fixed data of a group: the member slots and the byte after the priority are the game's.
constexpr size_t kRuntimeEnd = 0x108;
// Offset 0x108, between the end of the range above and this byte, is left out of the check on
// purpose: it holds the priority, which a file may set.
constexpr size_t kRuntimeByte = 0x109;
constexpr int kTabWidth = 31;
constexpr int kTabHeight = 27;
constexpr unsigned kLastSlot = 15;
// Lists in messages stop after this many entries and end in an ellipsis, so one badly filled block
// cannot make a message of hundreds of values.
constexpr size_t kListedValues = 6;
// Fewer sprites than this are not worth a thread of their own.
constexpr size_t kSpritesPerSlice = 256;

// Names the values for the message of ColourFindings, while IsAnimatedIndex and AnimatedMarks16 do
// the counting. All three must accept the same set (1-9, 230-239, 255); if one changes alone, a
// sprite could be reported with a pixel count but an incomplete list of values.
constexpr bool IsSpecialIndex(uint8_t value)
{
    return (value >= 1 && value <= 9) || (value >= 230 && value <= 239) || value == 255;
}

// The member types a scenery tab shows.
bool IsTabType(uint8_t type) { return DescribeObjectType(type).onSceneryTab; }

// With the target set to both games this and ForOpenRct2 are true together, so checks test the two
// separately rather than as alternatives.
bool ForRct2(LintTarget target) { return target != LintTarget::OpenRct2; }
bool ForOpenRct2(LintTarget target) { return target != LintTarget::Rct2; }

// The 8 name bytes as the tree shows them (the game's single-byte page), without the padding.
std::string NameText(const uint8_t name[8])
{
    // Only the padding at the end is cut, so "ABC" followed by five spaces gives "ABC". A name of
    // nothing but padding becomes empty, and CheckNameClashOf relies on that to skip it. Zero
    // bytes left inside the name turn into spaces, which keeps them from cutting the text short
    // when it is passed on as a C string.
    size_t length = 8;
    while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == 0))
        --length;
    std::string bytes(reinterpret_cast<const char*>(name), length);
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    return DecodeGameText(0, bytes);
}

// Positions in messages count from 1, as a person counts the items of a list.
std::string MemberLabel(const CDatHeader& member, size_t position)
{
    // The finding's own index still counts from 0, so the first member has index 0 and the label
    // "member 1". Messages about sprites keep counting from 0.
    return FormatString("member %zu (%s)", position + 1, NameText(member.GetHeader().name).c_str());
}

std::string TypeLabel(uint8_t type)
{
    // A type with an empty name in its description is shown by its number alone.
    if (const ObjectTypeInfo& info = DescribeObjectType(type); *info.name)
        return FormatString("%s (type %u)", info.name, type);
    return FormatString("type %u", type);
}

// Languages above 15 share the last slot: 15 and 200 both give 15. The slot picks the text
// encoding; the language number itself must still be used wherever the two have to be told apart.
unsigned SlotOf(uint8_t language) { return language > kLastSlot ? kLastSlot : language; }

std::string LanguageLabel(uint8_t language)
{
    const std::string_view locale = GameTextLocale(language);
    if (locale.empty())
        return FormatString("language %u", language);
    // The locale is a string view, which need not end in a zero byte, so its length is passed
    // along with it.
    return FormatString("language %u (%.*s)", language, static_cast<int>(locale.size()), locale.data());
}

// The stored part of a text: up to its first zero byte, as the object file keeps it.
std::string_view StoredText(const std::string& text)
{
    // The result is a view into the given string and lasts only as long as that string stays alive
    // and unchanged; pass it a text that is held elsewhere, not a temporary one.
    const size_t zero = text.find('\0');
    return std::string_view(text).substr(0, zero == std::string::npos ? text.size() : zero);
}

// Decodes one UTF-8 sequence at at; false (and one byte consumed) on a malformed one.
bool NextCodePoint(std::string_view text, size_t& at, char32_t& cp)
{
    // The caller must make sure that at is below the size of the text. The high bits of the first
    // byte give the length of the sequence: 0xCE shifted right by 5 is 6, so two bytes. A
    // continuation byte met as the first byte matches none of the forms and gives 0.
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    // Also covers a sequence cut off by the end of the text. Moving on by one byte even here is
    // what lets loops that continue after a failure come to an end.
    if (length == 0 || at + length > text.size()) {
        ++at;
        return false;
    }
    // Keeps the payload bits of the first byte, then adds six bits for each further byte. For CE
    // A9: 0xCE & 0x1F is 0x0E, shifted by 6 it is 0x380, and with 0x29 from the second byte it
    // becomes U+03A9.
    cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t i = 1; i < length; ++i)
        cp = cp << 6 | (static_cast<uint8_t>(text[at + i]) & 0x3F);
    at += length;
    return true;
}

bool IsWhiteSpace(char32_t cp)
{
    // Compares code points and not bytes, because several of these, such as U+00A0 and U+3000,
    // take more than one byte in UTF-8.
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// Blank when nothing but white space is left after decoding.
bool IsBlankText(unsigned slot, std::string_view bytes)
{
    // The text is decoded first, since the same byte can stand for different characters in
    // different slots. An empty text counts as blank; a malformed sequence counts as content, so
    // such a text is not blank.
    const std::string utf8 = DecodeGameText(slot, bytes);
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(utf8, at, cp) || !IsWhiteSpace(cp))
            return false;
    }
    return true;
}

std::string Shortened(const std::string& utf8)
{
    // The limit is in bytes, not characters, so a text in a script with three bytes per character
    // is cut after about 13 of them.
    constexpr size_t kMaxShown = 40;
    if (utf8.size() <= kMaxShown)
        return utf8;
    // Steps back to the start of a character so that none is split. When a two-byte character
    // fills bytes 39 and 40, byte 40 is a continuation byte, the cut moves to 39 and the whole
    // character is left out.
    size_t cut = kMaxShown;
    while (cut > 0 && (static_cast<uint8_t>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return utf8.substr(0, cut) + "...";
}

// "Ω (U+03A9)", or for a piece of several characters each in turn.
std::string CharactersLabel(const std::string& utf8)
{
    std::string label;
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t cp = 0;
        // NextCodePoint moves at past the character, so start is kept to copy its bytes into the
        // label. Malformed bytes are passed over and leave nothing in the label.
        const size_t start = at;
        if (!NextCodePoint(utf8, at, cp))
            continue;
        if (!label.empty())
            label += " ";
        // Controls are named by their number only.
        const bool control = cp < 0x20 || cp == 0x7F;
        label += control
                     ? FormatString("U+%04X", static_cast<unsigned>(cp))
                     : FormatString("%s (U+%04X)", utf8.substr(start, at - start).c_str(), static_cast<unsigned>(cp));
    }
    return label;
}

std::string JoinedTexts(const std::vector<std::string>& items)
{
    // Seven items give the first six followed by ", ...", while six items are listed in full
    // without it.
    std::string text;
    for (size_t i = 0; i < items.size() && i < kListedValues; ++i)
        text += (i > 0 ? ", " : "") + items[i];
    if (items.size() > kListedValues)
        text += ", ...";
    return text;
}

std::string TextLabel(const tag_SBKEL& element)
{
    // Decoding comes before shortening because Shortened looks for UTF-8 character borders, which
    // the stored bytes of a slot need not have.
    const std::string shown = Shortened(DecodeGameText(SlotOf(element.language), StoredText(element.text)));
    return FormatString("the text \"%s\" of %s", shown.c_str(), LanguageLabel(element.language).c_str());
}

// The first byte of the original game's formatting range outside a two-byte code, or -1.
int FormatCodeByte(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        // A 0xFF code takes three bytes: the mark and two value bytes, passed over by this step of
        // 2 and the loop's own step of 1. In 41 FF 03 10 the 0x10 belongs to the code and is not
        // taken for a formatting byte, so the result is -1.
        if (b == 0xFF) {
            i += 2;
            continue;
        }
        if ((b >= 1 && b <= 31) || (b >= 0x7B && b <= 0x9B))
            return b;
    }
    return -1;
}

std::string JoinedValues(const std::vector<unsigned>& values, const char* format)
{
    // The format must take exactly one unsigned value, as it is applied to one entry at a time.
    std::string text;
    for (size_t i = 0; i < values.size() && i < kListedValues; ++i) {
        if (i > 0)
            text += ", ";
        text += FormatString(format, values[i]);
    }
    if (values.size() > kListedValues)
        text += ", ...";
    return text;
}

constexpr bool IsAnimatedIndex(uint8_t value)
{
    // The subtraction wraps around in 8 bits, so one comparison tests both ends of a range: 0 - 1
    // becomes 255 and fails, 1 gives 0 and 9 gives 8, which pass. Likewise 229 gives 255 and
    // fails, while 239 gives 9 and passes.
    return static_cast<uint8_t>(value - 1) < 9 || static_cast<uint8_t>(value - 230) < 10 || value == 255;
}

// The animated pixels of a sprite's stretches, counted from one bit per byte of its data that
// marks the animated indices. A sprite holds thousands of pixels in runs of a dozen or two, and
// most runs have none: a loop over each run's pixels cost far more in its start and end than in
// the pixels, where the marks of a run are one load, and only a run with some is counted.
class CAnimatedPixelCounts {
public:
    // Must be called before Any and Count, and again for the next sprite; one object serves a
    // whole slice so that its buffer is reused. Byte p of the data has its mark in bit p % 8 of
    // mark byte p / 8. For 20 data bytes there are 2 + 8 mark bytes, so even the 8-byte load for
    // the last data byte, starting at mark byte 2, ends inside the buffer.
    void Index(const std::vector<uint8_t>& data)
    {
        // Zero bytes after the marks, for the loads of the last runs.
        m_marks.assign(data.size() / 8 + kPadding, 0);
        const uint8_t* const bytes = data.data();
        uint8_t any = 0;
        size_t p = 0;
#if defined(__SSE2__)
        for (; p + 16 <= data.size(); p += 16) {
            // Sixteen data bytes give sixteen marks, the first byte's mark in bit 0. The low half
            // goes to the first mark byte and the high half to the next, which is the same layout
            // the loop below writes.
            const unsigned marks = AnimatedMarks16(bytes + p);
            m_marks[p / 8] = static_cast<uint8_t>(marks);
            m_marks[p / 8 + 1] = static_cast<uint8_t>(marks >> 8);
            any |= static_cast<uint8_t>(marks != 0);
        }
#endif
        // Handles what is left after the blocks of 16, or the whole data without SSE2. The blocks
        // end on a multiple of 16, so these marks begin in a mark byte that is still zero and can
        // be or-ed in.
        for (; p < data.size(); ++p) {
            const uint8_t mark = IsAnimatedIndex(bytes[p]);
            m_marks[p / 8] |= static_cast<uint8_t>(mark << (p % 8));
            any |= mark;
        }
        m_any = any != 0;
    }

    // Speaks of all the bytes, including a scanline sprite's row table and run headers. False
    // proves that no pixel is animated; true only means that the runs have to be counted.
    bool Any() const { return m_any; }

    // Of the count bytes from from on.
    size_t Count(size_t from, size_t count) const
    {
        size_t total = 0;
        while (count > 0) {
            // Takes at most 56 marks per step, because the shift below can push up to 7 of the 64
            // loaded bits out. It also keeps the shift that builds the mask below 64, where it
            // would be undefined.
            const size_t part = std::min(count, kExactBits);
            // The load starts at the mark byte that holds the first wanted bit, the shift drops
            // the marks before it and the mask drops those after the part. For from 13 and count
            // 20 that is a load at mark byte 1, a shift by 5 and a mask of 20 bits. The range must
            // lie within the data last given to Index.
            const uint64_t marks = chunk::Load64(m_marks.data() + from / 8) >> (from % 8) & ((uint64_t(1) << part) - 1);
            if (marks != 0) [[unlikely]]
                total += static_cast<size_t>(std::popcount(marks));
            from += part;
            count -= part;
        }
        return total;
    }

private:
    static constexpr size_t kPadding = 8;
    // Bits of a load that are known to be marks: 64 less a shift of up to 7.
    static constexpr size_t kExactBits = 56;

#if defined(__SSE2__)
    static unsigned AnimatedMarks16(const uint8_t* bytes)
    {
        const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        // a <= limit, unsigned, as min(a, limit) == a.
        auto atMost = [](__m128i a, int limit) {
            // SSE2 has an unsigned minimum for bytes but no unsigned less-or-equal, hence the
            // comparison with the minimum.
            return _mm_cmpeq_epi8(_mm_min_epu8(a, _mm_set1_epi8(static_cast<char>(limit))), a);
        };
        // The same wrapping subtraction as in IsAnimatedIndex, sixteen values at a time; the
        // limits 8 and 9 are inclusive here, where the scalar form compares with less than 9 and
        // less than 10.
        const __m128i low = atMost(_mm_sub_epi8(value, _mm_set1_epi8(1)), 8);
        const __m128i high = atMost(_mm_sub_epi8(value, _mm_set1_epi8(static_cast<char>(230))), 9);
        const __m128i last = _mm_cmpeq_epi8(value, _mm_set1_epi8(static_cast<char>(255)));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, high), last)));
    }
#endif

    std::vector<uint8_t> m_marks;
    bool m_any = false;
};

// Walks a sprite's pixels as the game draws them. False when the data is damaged (a run or the
// row table outside the data, or pixels beyond the width); what could be read is still visited.
template <typename Visit>
bool VisitPixelRuns(const CRctImage& sprite, Visit visit)
{
    // The visitor gets pointers straight into the sprite's data, not copies. ColourFindings
    // depends on this, as it turns the pointer back into an offset. The visitor is not called with
    // an empty run.
    const std::vector<uint8_t>& data = sprite.GetData();
    const int width = sprite.width;
    const int height = sprite.height;
    if (width < 0 || height < 0)
        return false;
    if (CRctImage::IsPlainForm(sprite.flags)) {
        // The plain form has no headers, only rows of pixels one after another, so the picture is
        // visited as a single run. Data beyond width times height is not part of the picture and
        // is left out.
        const size_t pixels = std::min(data.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
        if (pixels > 0)
            visit(data.data(), pixels);
        return true;
    }
    if (!CRctImage::IsScanlineForm(sprite.flags))
        return false;
    bool intact = true;
    const size_t size = data.size();
    for (int y = 0; y < height; ++y) {
        // The data begins with a table of one 16-bit offset per row, low byte first, counted from
        // the start of the data. The bytes 3E 00 send the row to offset 62.
        const size_t entry = 2 * static_cast<size_t>(y);
        if (entry + 2 > size)
            return false;
        size_t pos = static_cast<size_t>(data[entry]) | static_cast<size_t>(data[entry + 1]) << 8;
        for (;;) {
            // Both header bytes must be there before they are read; this also guarantees that the
            // subtraction of pos + 2 from the size below cannot wrap around.
            if (pos + 2 > size)
                return false;
            const uint8_t head = data[pos];
            const int x = data[pos + 1];
            // The low 7 bits are the number of pixels and the high bit marks the row's last run:
            // 0x85 means five pixels and no further run. The second header byte is the column at
            // which the run starts.
            const size_t length = head & 0x7F;
            const size_t available = std::min(length, size - (pos + 2));
            // Pixels past the right edge are not visited. With a width of 31, a run of 5 at column
            // 28 has room for 3: those are visited and the sprite is reported as damaged.
            const size_t fits = x < width ? std::min(available, static_cast<size_t>(width - x)) : 0;
            if (available < length || fits < available)
                intact = false;
            if (fits > 0)
                visit(data.data() + pos + 2, fits);
            // A run cut off by the end of the data also ends the row, since no header can follow
            // it. Otherwise each turn moves on by at least the 2 header bytes, so even a chain of
            // empty runs ends.
            if (available < length || (head & 0x80))
                break;
            pos += 2 + length;
        }
    }
    return intact;
}

// The same, one pixel at a time.
template <typename Visit>
bool VisitPixels(const CRctImage& sprite, Visit visit)
{
    return VisitPixelRuns(sprite, [&](const uint8_t* run, size_t count) {
        for (size_t i = 0; i < count; ++i)
            visit(run[i]);
    });
}

bool SamePath(const std::string& a, const std::string& b)
{
    // An empty path means that there is no such file, so two empty paths must not count as the
    // same one.
    if (a.empty() || b.empty())
        return false;
    // Comparing the text first lets a path match itself even if nothing exists there yet, such as
    // a file about to be saved.
    if (a == b)
        return true;
    std::error_code error;
    // Recognises one file under two spellings or links. If the file system cannot answer, the
    // result is false and the paths count as different.
    return std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), error);
}

// Declared ahead because RuleEntry holds a pointer to one of its member functions.
class CLinter;

// Each rule: its id, its level (for too-many-members the one for the original game), what it
// checks, and the pass that checks it. The passes run in the order of their first rules, each
// once, for the rules the object type's description lists.
struct RuleEntry {
    tag_LINTRULE rule;
    void (CLinter::*check)();
};

// Made for a single run: Run moves the findings out at its end, and the header, once worked out,
// is not renewed if the document changes.
class CLinter {
public:
    CLinter(CPLOVEXDoc& doc, const tag_LINTOPTIONS& options) : m_doc(doc), m_options(options)
    {
        // An index without folders is treated like none. Otherwise an empty index would make every
        // member look as if it were not installed.
        if (options.index && !options.index->GetFolders().empty())
            m_index = options.index;
    }

    std::vector<tag_FINDING> Run();

    // The turn of the check that reports rule among the checks, in the order they run; one past
    // the last for a rule of none ("lint-failed").
    static size_t TurnOf(const std::string& rule);
    // Whether a check reports a rule that uses the installed objects.
    static bool UsesIndex(void (CLinter::*check)());
    // Whether a check reports a rule of level error (too-many-members counts).
    static bool ReportsErrors(void (CLinter::*check)());

private:
    static const std::vector<RuleEntry>& RuleTable();
    friend const std::vector<tag_LINTRULE>& ::LintRules();
    friend bool ::IsIndexCheckRule(const std::string& rule);

    // The passes of the checks that RuleTable names; a pass may report several rules.
    void CheckStockFlag() { CheckStockFlagOf(Header()); }
    void CheckNameClash() { CheckNameClashOf(Header()); }
    void CheckMembers() { CheckMembersOf(Header()); }
    void CheckFixedData()
    {
        // OpenRCT2 reads the priority and the costume word alone, and no byte the game fills.
        if (!ForRct2(m_options.target))
            return;
        // The ranges exclude their end, so {0x00, 0x06} covers 0x00 to 0x05. The text beside them
        // is what the message shows and has to be changed together with them.
        if (m_doc.GetType() == ObjectType::SmallScenery)
            CheckGameBytes({{0x00, 0x06}, {0x10, 0x14}, {0x1A, 0x1C}}, "0x00-0x05, 0x10-0x13 and 0x1A-0x1B");
        else
            CheckFixedDataBytes();
    }

    // The header the object would be written with, worked out once.
    const tag_DATHEADER& Header()
    {
        // Several checks need the header, and predicting it can take more work than reading it, so
        // the first one to ask pays for it and the others share the result.
        if (!m_header)
            m_header = GroupHeader();
        return *m_header;
    }

    void Add(const char* rule, FindingLevel level, FindingItem item, int index, std::string message)
    {
        // An index of -1 means that the finding is about the item as a whole; otherwise it is the
        // position in the list, counted from 0.
        m_findings.push_back(tag_FINDING{rule, level, std::move(message), item, index});
    }

    tag_DATHEADER GroupHeader()
    {
        // The order decides which file name the prediction uses: the path about to be saved to
        // comes first. An unmodified object file needs no prediction and keeps the header it has.
        // After that come the document's object file path and its own path, and last an empty
        // path. A template's own path is not used, as it names the template and not an object.
        if (!m_options.savePath.empty())
            return m_doc.PredictObjectHeader(m_options.savePath);
        if (!m_doc.IsTemplate() && !m_doc.IsModified())
            return m_doc.GetObjectHeader();
        if (!m_doc.GetObjectFilePath().empty())
            return m_doc.PredictObjectHeader(m_doc.GetObjectFilePath());
        if (!m_doc.IsTemplate() && !m_doc.GetPathName().empty())
            return m_doc.PredictObjectHeader(m_doc.GetPathName());
        return m_doc.PredictObjectHeader(std::string());
    }

    bool IsTheDocumentItself(const tag_INSTALLEDOBJECT& object) const
    {
        // Without this, the installed copy of the very object being edited would be reported as a
        // clash with itself as soon as an edit changed its checksum. The document's own path
        // counts only when it is an object file and not a template.
        return SamePath(object.path, m_options.ownPath) || SamePath(object.path, m_options.savePath) ||
               SamePath(object.path, m_doc.GetObjectFilePath()) ||
               (!m_doc.IsTemplate() && SamePath(object.path, m_doc.GetPathName()));
    }

    // Such an item has nothing of its file, so the other member rules pass over it.
    void CheckMissingFiles()
    {
        // The index is the position in the full list, with missing items counted, so it still
        // points at the right entry after others were passed over.
        const PackageList& members = m_doc.GetPackageList();
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i]->IsMissing())
                Add("file-missing", FindingLevel::Error, FindingItem::Members, static_cast<int>(i),
                    FormatString("%s: %s", ItemFileStateName(members[i]->GetFileState()),
                                 members[i]->GetPath().c_str()));
        const ImageList& sprites = m_doc.GetImageList();
        for (size_t i = 0; i < sprites.size(); ++i)
            if (sprites[i]->IsMissing())
                Add("file-missing", FindingLevel::Error, FindingItem::Sprites, static_cast<int>(i),
                    FormatString("%s: %s", ItemFileStateName(sprites[i]->GetFileState()),
                                 sprites[i]->GetBitmapPath().c_str()));
    }

    void CheckStockFlagOf(const tag_DATHEADER& header)
    {
        // The header given here is the one the object would be written with, so a flag that saving
        // would change is judged by its later state.
        if (header.IsStock())
            Add("stock-flag", FindingLevel::Error, FindingItem::Object, -1,
                FormatString("the stock flag is set: OpenRCT2 will not list the %s",
                             DescribeObjectType(m_doc.GetType()).hasMembers ? "group" : "object"));
    }

    void CheckNameClashOf(const tag_DATHEADER& header)
    {
        const std::string name = NameText(header.name);
        // A blank name would match other blank names and say nothing useful, so it ends the check
        // as a missing index does.
        if (!m_index || name.empty())
            return;
        for (const tag_INSTALLEDOBJECT* object : m_index->FindByName(header.name)) {
            if (IsTheDocumentItself(*object))
                continue;
            // The original game reads no OpenRCT2 object, so only those count for OpenRCT2.
            if (object->kind != InstalledFileKind::Dat && !ForOpenRct2(m_options.target))
                continue;
            // Name, flags and checksum together identify an object, so an installed file that
            // agrees in all three is another copy of this one and no clash.
            if (object->header.flags == header.flags && object->header.checksum == header.checksum)
                continue;
            const bool official = (object->header.FlagsByte0() & kSourceNibble) != 0;
            const std::string what = object->id.empty() ? object->path : object->id + " (" + object->path + ")";
            Add("name-clash", FindingLevel::Error, FindingItem::Object, -1,
                FormatString("the name %s is also the name of the %s object %s, with flags %08X and checksum %08X; "
                             "OpenRCT2 loads only one of the two",
                             name.c_str(), official ? "official" : "installed", what.c_str(), object->header.flags,
                             object->header.checksum));
            // One clash is enough: the first one found is reported and further objects of the same
            // name are not listed.
            return;
        }
    }

    void CheckMembersOf(const tag_DATHEADER& header)
    {
        const PackageList& members = m_doc.GetPackageList();
        if (members.size() > kOriginalGameMemberSlots) {
            const FindingLevel level = ForRct2(m_options.target) ? FindingLevel::Error : FindingLevel::Note;
            Add("too-many-members", level, FindingItem::Members, -1,
                FormatString("the group has %zu members; the original game has room for %zu", members.size(),
                             kOriginalGameMemberSlots));
        }
        // The three member checks run per member, so the findings come in the order of the list
        // with those about one member together. Missing files are passed over because their
        // headers hold nothing to judge.
        for (size_t i = 0; i < members.size(); ++i) {
            const CDatHeader& member = *members[i];
            if (member.IsMissing())
                continue;
            CheckMemberType(member, i);
            CheckDuplicate(members, i);
            CheckMemberInstalled(member, i, header);
        }
    }

    void CheckMemberType(const CDatHeader& member, size_t i)
    {
        // The type alone decides, from the member's header. It works without an index, so it also
        // covers members that are not installed.
        const uint8_t type = member.GetHeader().GetType();
        if (IsTabType(type))
            return;
        Add("member-type", FindingLevel::Warning, FindingItem::Members, static_cast<int>(i),
            FormatString("%s is a %s, which the scenery tab does not show", MemberLabel(member, i).c_str(),
                         TypeLabel(type).c_str()));
    }

    static bool SameHeader(const tag_DATHEADER& a, const tag_DATHEADER& b)
    {
        // Compares all 8 name bytes including the padding, unlike NameText, which drops it.
        return a.flags == b.flags && a.checksum == b.checksum && std::equal(a.name, a.name + 8, b.name);
    }

    void CheckDuplicate(const PackageList& members, size_t i)
    {
        const tag_DATHEADER& header = members[i]->GetHeader();
        // Looks only at earlier members and stops at the first match. If members 1, 2 and 3 are
        // the same object, there are two findings, for 2 and 3, and both name member 1; the first
        // copy itself is not reported.
        for (size_t j = 0; j < i; ++j) {
            if (members[j]->IsMissing() || !SameHeader(members[j]->GetHeader(), header))
                continue;
            Add("member-duplicate", FindingLevel::Warning, FindingItem::Members, static_cast<int>(i),
                FormatString("%s is the same object as member %zu", MemberLabel(*members[i], i).c_str(), j + 1));
            return;
        }
    }

    void CheckMemberInstalled(const CDatHeader& member, size_t i, const tag_DATHEADER& group)
    {
        if (!m_index)
            return;
        const tag_DATHEADER& header = member.GetHeader();
        // The two games look for a member differently, so there are two lookups: the original game
        // needs an object file with the same flags, name and checksum, while for OpenRCT2 any
        // object of the name will do.
        const tag_INSTALLEDOBJECT* file = m_index->FindDatFile(header);
        const bool byName = !m_index->FindByName(header.name).empty();
        const bool missingRct2 = ForRct2(m_options.target) && !file;
        const bool missingOpenRct2 = ForOpenRct2(m_options.target) && !byName;
        const std::string label = MemberLabel(member, i);
        // One finding covers both games. The missing name is the stronger statement and goes
        // first, as then no object fits either game. When only the original game is affected, the
        // message depends on whether the name was found with another header, which hints at a
        // different version of the object.
        if (missingRct2 || missingOpenRct2) {
            std::string message;
            if (missingOpenRct2)
                message = FormatString("%s is not installed: no object of that name was found", label.c_str());
            else if (byName)
                message = FormatString("%s is not installed for the original game: objects of that name were found, "
                                       "but none with its flags %08X and checksum %08X",
                                       label.c_str(), header.flags, header.checksum);
            else
                message = FormatString("%s is not installed for the original game: no object file with its flags, "
                                       "name and checksum was found",
                                       label.c_str());
            Add("member-missing", FindingLevel::Warning, FindingItem::Members, static_cast<int>(i), message);
        }

        const uint8_t type = header.GetType();
        // Types that the scenery tab does not show cannot turn up in another group's tab, so their
        // primary group does not matter.
        if (!IsTabType(type))
            return;
        // Without an object file there is no group header to read. The member may still be
        // installed as an OpenRCT2 object, which names its group by id instead.
        if (!file) {
            CheckOpenRct2MemberGroup(header, label, i, group);
            return;
        }
        const tag_OBJECTDETAILS details = m_index->GetDetails(*file);
        // Only the 8 name bytes are compared, so a member still counts as belonging to this group
        // after the group's flags or checksum have changed. Objects that could not be read or name
        // no primary group give no finding.
        if (!details.read || !details.hasPrimaryGroup ||
            std::equal(details.primaryGroup.name, details.primaryGroup.name + 8, group.name))
            return;
        AddMemberGroup(i, label, NameText(details.primaryGroup.name), file->path, true);
    }

    // mendable: a .DAT member, whose primary group Corvane can set.
    void AddMemberGroup(size_t i, const std::string& label, const std::string& otherGroup, const std::string& path,
                        bool mendable)
    {
        Add("member-group", FindingLevel::Note, FindingItem::Members, static_cast<int>(i),
            FormatString("%s names %s as its primary scenery group (in %s) and may show up in that group's tab "
                         "instead%s",
                         label.c_str(), otherGroup.c_str(), path.c_str(),
                         mendable ? "; setting its primary group to this group (Small Scenery Properties, or "
                                    "corvane-cli build --group) mends it"
                                  : ""));
    }

    // A member installed only as an OpenRCT2 object names its primary group by the group's id
    // (properties.sceneryGroup). It is this group when that id is one of the objects that stand
    // for this group: the document's own files, or an object whose originalId has this group's
    // name, as OpenRCT2 matches legacy groups. An id that no installed object has is left alone.
    void CheckOpenRct2MemberGroup(const tag_DATHEADER& header, const std::string& label, size_t i,
                                  const tag_DATHEADER& group)
    {
        if (!ForOpenRct2(m_options.target))
            return;
        const tag_INSTALLEDOBJECT* object = m_index->FindOpenRct2Object(header);
        // An object of another type that merely shares the member's name says nothing about this
        // member. The type can be compared only when the object has a header; without one it is
        // accepted.
        if (!object || object->sceneryGroup.empty() || (object->hasHeader && object->header.GetType() != header.GetType()))
            return;
        const tag_INSTALLEDOBJECT* named = m_index->FindById(object->sceneryGroup);
        if (!named || IsTheDocumentItself(*named) ||
            (named->hasHeader && std::equal(named->header.name, named->header.name + 8, group.name)))
            return;
        AddMemberGroup(i, label, object->sceneryGroup, object->path, false);
    }

    void CheckSmallScenery()
    {
        using namespace small_scenery;
        // The rules below are independent of each other, so one object can bring several findings;
        // only the two about frame offsets exclude each other.
        const tag_SMALLSCENERY scenery = m_doc.GetSmallScenery();
        if (scenery.price <= 0)
            Add("scenery-price", FindingLevel::Error, FindingItem::FixedData, -1,
                FormatString("the price is %d; the game takes only a price above 0", scenery.price));
        // A negative removal price is a refund. With a price of 10, a removal price of -12 is
        // reported because 12 is above 10, while -10 only gives the money back and passes.
        if (scenery.removalPrice < 0 && -scenery.removalPrice > scenery.price)
            Add("scenery-refund", FindingLevel::Error, FindingItem::FixedData, -1,
                FormatString("removing the object refunds %d, more than its price of %d: players make money by "
                             "placing and removing it",
                             -scenery.removalPrice, scenery.price));
        // The number of images needed depends on the flags and frame offsets, so changing either
        // can bring this finding up although no image was touched. Having more images than needed
        // is accepted.
        const size_t needed = SmallSceneryImagesNeeded(scenery);
        const size_t images = m_doc.GetImageList().size();
        if (images < needed)
            Add("scenery-images", FindingLevel::Error, FindingItem::Sprites, -1,
                FormatString("the object has %zu image%s; its flags call for %zu: 4 view directions, 4 more for "
                             "glass or an overlay, 4 for each animation frame its frame offsets name",
                             images, images == 1 ? "" : "s", needed));
        // The two cases need the flag in opposite states: offsets kept while flag 15 is clear are
        // lost on writing, whereas with flag 15 set but flag 4 clear they are written and have no
        // effect.
        if (!scenery.frameOffsets.empty() && !scenery.HasFlag(kFrameOffsetsBit))
            Add("scenery-frame-offsets", FindingLevel::Warning, FindingItem::FixedData, -1,
                FormatString("the object keeps %zu frame offsets, but flag 15 is clear: they are left out of its "
                             "object file",
                             scenery.frameOffsets.size()));
        else if (scenery.HasFlag(kFrameOffsetsBit) && !scenery.HasFlag(kAnimatedBit))
            Add("scenery-frame-offsets", FindingLevel::Warning, FindingItem::FixedData, -1,
                "the object has frame offsets (flag 15), but it is not animated (flag 4): the game never plays them");
        if (scenery.height > kTreeHeight && ForOpenRct2(m_options.target))
            Add("scenery-tree-height", FindingLevel::Note, FindingItem::FixedData, -1,
                FormatString("the height is %u, above %u: OpenRCT2 takes the object for a tree", scenery.height,
                             kTreeHeight));
        std::vector<unsigned> unknown;
        // Starts just above the highest bit with a known meaning and runs to bit 31. When a new
        // flag becomes known, moving kLastKnownBit is enough for this loop, but the rule's text in
        // the table names the bits too.
        for (unsigned bit = kLastKnownBit + 1; bit < 32; ++bit)
            if (scenery.HasFlag(bit))
                unknown.push_back(bit);
        if (!unknown.empty())
            Add("scenery-unknown-flags", FindingLevel::Warning, FindingItem::FixedData, -1,
                FormatString("flag bit%s %s %s set, which neither game knows", unknown.size() == 1 ? "" : "s",
                             JoinedValues(unknown, "%u").c_str(), unknown.size() == 1 ? "is" : "are"));
    }

    // The bytes in the ranges [begin, end) that the game fills on load must be zero in a file.
    void CheckGameBytes(std::initializer_list<std::pair<size_t, size_t>> ranges, const char* named)
    {
        const uint8_t* fixed = m_doc.GetFixedData();
        if (!fixed)
            return;
        std::vector<unsigned> offsets;
        // The check against the length keeps the loop inside the data if the object's fixed data
        // is shorter than the ranges.
        for (const auto& [begin, end] : ranges)
            for (size_t i = begin; i < end && i < m_doc.GetFixedDataLength(); ++i)
                if (fixed[i] != 0)
                    offsets.push_back(static_cast<unsigned>(i));
        if (offsets.empty())
            return;
        Add("runtime-bytes", FindingLevel::Warning, FindingItem::FixedData, -1,
            FormatString("%zu fixed data byte%s that the game fills on load (%s) %s not zero: %s", offsets.size(),
                         offsets.size() == 1 ? "" : "s", named, offsets.size() == 1 ? "is" : "are",
                         JoinedValues(offsets, "0x%02X").c_str()));
    }

    void CheckFixedDataBytes()
    {
        const uint8_t* fixed = m_doc.GetFixedData();
        const size_t length = m_doc.GetFixedDataLength();
        if (!fixed)
            return;
        std::vector<unsigned> offsets;
        // Covers 0x000 to 0x107 and the single byte 0x109. The byte between them and those after
        // them are set by the file and may hold any value. The format with three digits below
        // suits offsets that go above 0xFF.
        for (size_t i = 0; i < length; ++i)
            if ((i < kRuntimeEnd || i == kRuntimeByte) && fixed[i] != 0)
                offsets.push_back(static_cast<unsigned>(i));
        if (offsets.empty())
            return;
        Add("runtime-bytes", FindingLevel::Warning, FindingItem::FixedData, -1,
            FormatString("%zu fixed data byte%s that the game fills on load (0x000-0x107 and 0x109) %s not zero: %s",
                         offsets.size(), offsets.size() == 1 ? "" : "s", offsets.size() == 1 ? "is" : "are",
                         JoinedValues(offsets, "0x%03X").c_str()));
    }

    void CheckStrings()
    {
        const StringBlock& strings = m_doc.GetStringBlock(1);
        bool hasEnglish = false;
        for (size_t i = 0; i < strings.size(); ++i) {
            const tag_SBKEL& element = strings[i];
            // A language of 0xFF would end the table; the writer leaves such a text out.
            if (element.language == 0xFF)
                continue;
            // The slot chooses the decoding, while element.language keeps the number as stored;
            // the English test needs the latter.
            const unsigned slot = SlotOf(element.language);
            const std::string_view bytes = StoredText(element.text);
            const int index = static_cast<int>(i);
            // Only a text with something to see counts as the English name, so a name made of
            // spaces still leads to string-missing after the loop.
            if (element.language == 0 && !IsBlankText(slot, bytes))
                hasEnglish = true;
            if (!IsGameTextDecodable(slot, bytes))
                Add("string-undecodable", FindingLevel::Error, FindingItem::Strings, index,
                    FormatString("%s holds bytes that its language's text encoding cannot decode",
                                 TextLabel(element).c_str()));
            // Has three outcomes that the checks below tell apart: no value for a text that
            // OpenRCT2 skips, an empty string for one it shows as an empty name, and otherwise the
            // name it shows.
            const std::optional<std::string> name = OpenRct2Name(element.language, bytes);
            if (ForOpenRct2(m_options.target))
                CheckBlank(element, index, name);
            CheckFormatCodes(element, index, bytes, name);
            if (ForOpenRct2(m_options.target))
                CheckPlatforms(element, index, slot, bytes);
            if (ForRct2(m_options.target))
                CheckGlyphs(element, index, slot, bytes);
        }
        // Runs after the loop over single texts because it compares the texts of a language with
        // one another.
        CheckShownNames(strings);
        if (!hasEnglish)
            Add("string-missing", FindingLevel::Warning, FindingItem::Strings, -1,
                "there is no UK English name: no text of language 0 (en-GB) that is not blank");
    }

    void CheckBlank(const tag_SBKEL& element, int index, const std::optional<std::string>& name)
    {
        if (!name) {
            Add("string-blank", FindingLevel::Note, FindingItem::Strings, index,
                FormatString("%s is blank; OpenRCT2 skips it", TextLabel(element).c_str()));
        } else if (name->empty()) {
            // An empty locale means that no OpenRCT2 language reads this text directly, so the
            // message speaks of the languages without a name of their own instead.
            const std::string_view locale = OpenRct2LocaleOf(element.language);
            Add("string-blank", FindingLevel::Warning, FindingItem::Strings, index,
                FormatString("%s holds nothing but white space with a line break or other control; OpenRCT2 shows it "
                             "as an empty name to players of %s, ahead of every other language's name",
                             TextLabel(element).c_str(),
                             locale.empty() ? "every language without a name of its own"
                                            : std::string(locale).c_str()));
        }
    }

    // Bytes of the original game's formatting range, and OpenRCT2's format tokens in the name it
    // shows.
    void CheckFormatCodes(const tag_SBKEL& element, int index, std::string_view bytes,
                          const std::optional<std::string>& name)
    {
        // A text can offend in both ways but gets one finding: each problem adds a part and the
        // parts are joined at the end. Each part is added only if its game is among the targets,
        // so with a target of one game there is at most one part.
        std::vector<std::string> parts;
        const int code = FormatCodeByte(bytes);
        if (code >= 0 && ForRct2(m_options.target))
            parts.push_back(FormatString("holds the byte 0x%02X, a formatting code of the original game, which may "
                                         "show as something else there",
                                         code));
        // A text that OpenRCT2 skips has no shown name and so no tokens to look for.
        const std::vector<std::string> tokens = name ? OpenRct2FormatTokens(*name) : std::vector<std::string>{};
        if (!tokens.empty() && ForOpenRct2(m_options.target)) {
            std::string listed;
            for (size_t t = 0; t < tokens.size() && t < kListedValues; ++t)
                listed += (t > 0 ? ", \"" : "\"") + Shortened(tokens[t]) + "\"";
            parts.push_back(FormatString("holds %s, which OpenRCT2's text drawing takes for format code%s and does "
                                         "not show as text (\"{RED}\" colours what follows)",
                                         listed.c_str(), tokens.size() == 1 ? "" : "s"));
        }
        if (parts.empty())
            return;
        std::string message = TextLabel(element) + " " + parts[0];
        if (parts.size() > 1)
            message += "; it also " + parts[1];
        Add("string-format-code", FindingLevel::Warning, FindingItem::Strings, index, message);
    }

    void CheckPlatforms(const tag_SBKEL& element, int index, unsigned slot, std::string_view bytes)
    {
        // Lets only languages 0 to 15 through. Language 20 has slot 15, which is not equal to 20,
        // so it ends here.
        if (element.language != slot)
            return;
        const std::vector<GameTextPlatformDifference> differences = GameTextPlatformDifferences(slot, bytes);
        if (differences.empty())
            return;
        std::vector<std::string> named;
        for (const GameTextPlatformDifference& difference : differences)
            named.push_back(CharactersLabel(difference.windows));
        Add("string-platform", FindingLevel::Warning, FindingItem::Strings, index,
            FormatString("%s holds %s, which OpenRCT2 on Linux and macOS shows otherwise than on Windows (%s)",
                         TextLabel(element).c_str(), JoinedTexts(named).c_str(),
                         slot == 10 ? "it reads this language as GB2312 there, as GBK on Windows"
                                    : "its converter there swaps the bytes 0x1A, 0x1C and 0x7F around"));
    }

    void CheckGlyphs(const tag_SBKEL& element, int index, unsigned slot, std::string_view bytes)
    {
        // Slots 8 to 11 are left out of this rule altogether.
        if (slot >= 8 && slot <= 11)
            return;
        std::vector<std::string> named;
        for (const GameTextPiece& piece : DecodeGameTextPieces(slot, bytes)) {
            // The first byte after the 0xFF mark is the high byte of the code. FF 03 A9 has the
            // high byte 3 and is reported, while FF 00 41 has 0 and is not. Pieces of another
            // length cannot be such a code and get 0, which also avoids reading past them.
            const auto high =
                piece.byteEnd - piece.byteBegin == 3 ? static_cast<uint8_t>(bytes[piece.byteBegin + 1]) : uint8_t{0};
            if (piece.decodable && static_cast<uint8_t>(bytes[piece.byteBegin]) == 0xFF && high != 0)
                named.push_back(CharactersLabel(piece.text));
        }
        if (named.empty())
            return;
        Add("string-no-glyph", FindingLevel::Warning, FindingItem::Strings, index,
            FormatString("%s holds %s, stored as 0xFF code%s: OpenRCT2 shows %s, but the original game has no glyph "
                         "for %s",
                         TextLabel(element).c_str(), JoinedTexts(named).c_str(), named.size() == 1 ? "" : "s",
                         named.size() == 1 ? "it" : "them", named.size() == 1 ? "it" : "them"));
    }

    // What each language shows: further texts of a language, and texts of no language.
    void CheckShownNames(const StringBlock& strings)
    {
        const std::vector<tag_SHOWNNAME> shown = OpenRct2ShownNames(strings);
        // Points into shown, which must therefore not be changed or moved until the messages are
        // built.
        const tag_SHOWNNAME* english = nullptr;
        for (const tag_SHOWNNAME& name : shown)
            if (name.locale == "en-GB")
                english = &name;
        // Findings are collected apart from m_findings because the first loop goes by language and
        // the second by text; they are sorted by text before they are appended.
        std::vector<tag_FINDING> found;
        for (const tag_SHOWNNAME& name : shown) {
            // Texts of no language are string-unshown-slot's.
            if (name.locale.empty())
                continue;
            const std::string shownText = Shortened(name.text);
            for (const size_t hidden : name.hidden) {
                const std::string label = TextLabel(strings[hidden]);
                // A hidden text that OpenRCT2 skips has no name and is compared as an empty one.
                const std::string other = OpenRct2Name(strings[hidden].language, strings[hidden].text).value_or("");
                // Names equal but for capitals come out of OpenRCT2's sort in no fixed order.
                const bool tie = !OpenRct2NameBefore(other, name.text) && !OpenRct2NameBefore(name.text, other);
                const std::string message =
                    tie ? FormatString("%s is a further text of its language, equal to \"%s\" but for capitals: "
                                       "OpenRCT2 shows one of them, and which one depends on how its sort leaves them "
                                       "(the package writes the first)",
                                       label.c_str(), shownText.c_str())
                        : FormatString("%s is never shown: the language has %zu texts, and OpenRCT2 shows \"%s\", the "
                                       "first in alphabetical order (capitals and small letters alike)",
                                       label.c_str(), name.hidden.size() + 1, shownText.c_str());
                found.push_back(tag_FINDING{"string-duplicate", FindingLevel::Warning, message, FindingItem::Strings,
                                            static_cast<int>(hidden)});
            }
        }
        // Duplicates are reported whatever the target is, but texts of no language matter only to
        // OpenRCT2.
        if (ForOpenRct2(m_options.target)) {
            for (size_t i = 0; i < strings.size(); ++i) {
                const tag_SBKEL& element = strings[i];
                if (element.language == 0xFF || !OpenRct2LocaleOf(element.language).empty())
                    continue;
                found.push_back(tag_FINDING{"string-unshown-slot", FindingLevel::Warning,
                                            UnshownSlotMessage(strings, i, shown, english), FindingItem::Strings,
                                            static_cast<int>(i)});
            }
        }
        // The sort has to be stable, so that two findings about the same text keep the order in
        // which they were made and the output is the same on every run.
        std::stable_sort(found.begin(), found.end(),
                         [](const tag_FINDING& a, const tag_FINDING& b) { return a.index < b.index; });
        for (tag_FINDING& finding : found)
            m_findings.push_back(std::move(finding));
    }

    static std::string UnshownSlotMessage(const StringBlock& strings, size_t i, const std::vector<tag_SHOWNNAME>& shown,
                                          const tag_SHOWNNAME* english)
    {
        const std::string label = TextLabel(strings[i]);
        // The order of the cases follows what players see: a skipped text is never shown; an en-GB
        // name, if there is one, is shown in its place; without one, a single text of no language
        // is chosen, which is either another one or, in the last case, this text itself.
        if (!OpenRct2Name(strings[i].language, strings[i].text))
            return FormatString("%s belongs to no language of OpenRCT2, which skips it as blank", label.c_str());
        if (english)
            return FormatString("%s belongs to no language of OpenRCT2, which never shows it: players whose language "
                                "has no name of its own see the en-GB name \"%s\" instead",
                                label.c_str(), Shortened(english->text).c_str());
        const auto undefined =
            std::find_if(shown.begin(), shown.end(), [](const tag_SHOWNNAME& name) { return name.locale.empty(); });
        // element is the position of the chosen text in the string table, so comparing it with i
        // tells whether this very text is the one shown.
        if (undefined != shown.end() && undefined->element != i)
            return FormatString("%s belongs to no language of OpenRCT2, which never shows it: players whose language "
                                "has no name of its own see \"%s\" of %s instead",
                                label.c_str(), Shortened(undefined->text).c_str(),
                                LanguageLabel(strings[undefined->element].language).c_str());
        return FormatString("%s belongs to no language of OpenRCT2, and there is no en-GB name: OpenRCT2 shows it to "
                            "players of every language without a name of its own, instead of another language's name",
                            label.c_str());
    }

    void CheckTabImages()
    {
        const ImageList& sprites = m_doc.GetImageList();
        if (sprites.size() < 2)
            Add("tab-images", FindingLevel::Warning, FindingItem::Sprites, -1,
                FormatString("the group has %zu sprite%s; its tab shows sprite 0 (the tab) and sprite 1 (the tab "
                             "pressed)",
                             sprites.size(), sprites.size() == 1 ? "" : "s"));
        // Looks at the sprites that exist, so a group with a single sprite of the wrong size gets
        // two findings: one for the missing sprite and one for the size.
        for (size_t i = 0; i < sprites.size() && i < 2; ++i) {
            const CRctImage& sprite = *sprites[i];
            // The writer frames sprites 0 and 1 that come from a picture and are not yet the tab's
            // size; the framed form is always the tab's size, at offset 0,0.
            if (sprite.NeedsFramedForm() && CRctImage::IsScanlineForm(sprite.flags) && VisitPixels(sprite, [](uint8_t) {}))
                continue;
            if (sprite.width == kTabWidth && sprite.height == kTabHeight && sprite.xOffset == 0 && sprite.yOffset == 0)
                continue;
            Add("tab-images", FindingLevel::Warning, FindingItem::Sprites, static_cast<int>(i),
                FormatString("sprite %zu (%s) is %d x %d at offset %d,%d; the tab shows it as %d x %d at offset 0,0", i,
                             sprite.GetName().c_str(), sprite.width, sprite.height, sprite.xOffset, sprite.yOffset,
                             kTabWidth, kTabHeight));
        }
    }

    void CheckColours()
    {
        // Sprites are checked on their own, so the sprites of a large group are checked side by
        // side, each slice's findings joined in the order of the sprites.
        const ImageList& sprites = m_doc.GetImageList();
        // The slices may run at the same time, so ColourFindings is static, reads the sprites only
        // and returns its own list. m_findings is touched only afterwards, here, which is why no
        // lock is needed.
        auto slices =
            MapSlices<std::vector<tag_FINDING>>(sprites.size(), kSpritesPerSlice, [&](size_t begin, size_t end) {
                return ColourFindings(sprites, begin, end);
            });
        for (std::vector<tag_FINDING>& found : slices)
            for (tag_FINDING& finding : found)
                m_findings.push_back(std::move(finding));
    }

    static std::vector<tag_FINDING> ColourFindings(const ImageList& sprites, size_t begin, size_t end)
    {
        std::vector<tag_FINDING> findings;
        CAnimatedPixelCounts counts;
        for (size_t i = begin; i < end; ++i) {
            // One walk, with no branch per pixel: each stretch's animated pixels are counted, and
            // only a stretch with some is looked at again to see which values they are. A sprite
            // whose bytes hold no animated index at all has none among its pixels.
            const std::vector<uint8_t>& data = sprites[i]->GetData();
            counts.Index(data);
            // Spares the walk for the sprites without any such byte. A byte of the row table or of
            // a run header can still set Any, so a sprite that gets past this may turn out to have
            // no animated pixel, which the test on pixels below catches.
            if (!counts.Any())
                continue;
            size_t pixels = 0;
            std::array<bool, 256> seen{};
            VisitPixelRuns(*sprites[i], [&](const uint8_t* run, size_t count) {
                // Turns the run's address back into an offset into the data that Index saw; this
                // works because the runs point into the same vector.
                const size_t from = static_cast<size_t>(run - data.data());
                const size_t special = counts.Count(from, count);
                if (special == 0)
                    return;
                pixels += special;
                // Marks the run's ordinary colours as well, without a test per pixel; the loop
                // over the 256 values below picks out the animated ones. Pixels and values thus
                // come from two steps: a run of 5, 5, 40 adds 2 to the count and leaves only the
                // value 5 in the list.
                for (size_t k = 0; k < count; ++k)
                    seen[run[k]] = true;
            });
            std::vector<unsigned> values;
            for (unsigned value = 0; value < seen.size(); ++value)
                if (seen[value] && IsSpecialIndex(static_cast<uint8_t>(value)))
                    values.push_back(value);
            if (pixels == 0)
                continue;
            findings.push_back(tag_FINDING{
                "special-colours", FindingLevel::Warning,
                FormatString("sprite %zu (%s) has %zu pixel%s of palette indices that the game animates: %s", i,
                             sprites[i]->GetName().c_str(), pixels, pixels == 1 ? "" : "s",
                             JoinedValues(values, "%u").c_str()),
                FindingItem::Sprites, static_cast<int>(i)});
        }
        return findings;
    }

    void CheckSpriteForms()
    {
        const ImageList& sprites = m_doc.GetImageList();
        for (size_t i = 0; i < sprites.size(); ++i) {
            const CRctImage& sprite = *sprites[i];
            if (CRctImage::IsShownForm(sprite.flags))
                continue;
            Add("sprite-form", FindingLevel::Warning, FindingItem::Sprites, static_cast<int>(i),
                FormatString("sprite %zu (%s) has the flags %u, which name no pixel form Corvane can read (1 plain, "
                             "4 or 5 scanline): it cannot be shown, nor exported as a picture or a package image",
                             i, sprite.GetName().c_str(), sprite.flags));
        }
    }

    // The document and the options are held by reference and must outlive the linter. LintDocument
    // makes and uses it within one expression, so they do.
    CPLOVEXDoc& m_doc;
    const tag_LINTOPTIONS& m_options;
    // Stays null when there is no index to use, so the checks need to test only this pointer.
    const CObjectIndex* m_index = nullptr;
    std::optional<tag_DATHEADER> m_header;
    std::vector<tag_FINDING> m_findings;
};

const std::vector<RuleEntry>& CLinter::RuleTable()
{
    // The order of the rows is the order in which the checks run and in which findings appear, and
    // TurnOf derives its numbers from it. A rule's id must match the text its check passes on with
    // the finding. The level matters for runs limited to errors: a check that can report an error
    // needs at least one row of level error, or such a run leaves it out.
    static const std::vector<RuleEntry> table = {
        {{"file-missing", FindingLevel::Error,
          "a member or sprite whose file could not be read when the template was opened (missing or unreadable)"},
         &CLinter::CheckMissingFiles},
        {{"stock-flag", FindingLevel::Error, "the stock flag is set (OpenRCT2 will not list the group)"},
         &CLinter::CheckStockFlag},
        {{"name-clash", FindingLevel::Error,
          "the group's name equals an installed or official object's name, with other flags or checksum"},
         &CLinter::CheckNameClash},
        {{"member-missing", FindingLevel::Warning, "a member is not in the index (only when an index was built)"},
         &CLinter::CheckMembers},
        {{"member-type", FindingLevel::Warning, "a member's type is not one the scenery tab shows (1, 2, 3, 4, 6)"},
         &CLinter::CheckMembers},
        {{"member-duplicate", FindingLevel::Warning, "the same member header twice"}, &CLinter::CheckMembers},
        {{"member-group", FindingLevel::Note,
          "an installed member names another group as its primary group (a .DAT's group header, an OpenRCT2 "
          "object's sceneryGroup)"},
         &CLinter::CheckMembers},
        {{"too-many-members", FindingLevel::Error,
          "more than 128 members (an error for the original game, a note for OpenRCT2)"},
         &CLinter::CheckMembers},
        {{"runtime-bytes", FindingLevel::Warning,
          "fixed data bytes that the original game fills on load are not zero (OpenRCT2 ignores them)"},
         &CLinter::CheckFixedData},
        {{"string-missing", FindingLevel::Warning, "no non-blank UK English name"}, &CLinter::CheckStrings},
        {{"string-blank", FindingLevel::Note,
          "a text that OpenRCT2 skips (only spaces and tabs); a warning for one it shows as an empty name (only white "
          "space with a line break, vertical tab or form feed)"},
         &CLinter::CheckStrings},
        {{"string-duplicate", FindingLevel::Warning,
          "a further text of a language, which is never shown (OpenRCT2 shows the first in alphabetical order)"},
         &CLinter::CheckStrings},
        {{"string-unshown-slot", FindingLevel::Warning,
          "a text of language 12, 14, 15 or above, which no OpenRCT2 language reads; says what players see instead"},
         &CLinter::CheckStrings},
        {{"string-format-code", FindingLevel::Warning,
          "a text holds a byte of the original game's formatting range, or a {...} format token of OpenRCT2's text "
          "drawing"},
         &CLinter::CheckStrings},
        {{"string-platform", FindingLevel::Warning,
          "a text holds characters that OpenRCT2 on Linux and macOS shows otherwise than on Windows (slots 8 and 10)"},
         &CLinter::CheckStrings},
        {{"string-no-glyph", FindingLevel::Warning,
          "a text holds characters stored as 0xFF codes, which the original game has no glyph for"},
         &CLinter::CheckStrings},
        {{"string-undecodable", FindingLevel::Error, "a text holds bytes its slot cannot decode"},
         &CLinter::CheckStrings},
        {{"tab-images", FindingLevel::Warning,
          "fewer than two sprites, or sprite 0 or 1 not 31 x 27 at offset 0,0 after framing"},
         &CLinter::CheckTabImages},
        {{"special-colours", FindingLevel::Warning,
          "a sprite uses palette indices the game animates (1-9, 230-239, 255)"},
         &CLinter::CheckColours},
        {{"sprite-form", FindingLevel::Warning,
          "a sprite's flags name no pixel form that can be shown (1 plain, 4 or 5 scanline): it cannot be shown or "
          "exported"},
         &CLinter::CheckSpriteForms},
        {{"scenery-price", FindingLevel::Error, "a small scenery object's price is not above 0"},
         &CLinter::CheckSmallScenery},
        {{"scenery-refund", FindingLevel::Error,
          "a small scenery object refunds more on removal (a negative removal price) than it costs, so players "
          "profit"},
         &CLinter::CheckSmallScenery},
        {{"scenery-images", FindingLevel::Error,
          "a small scenery object has fewer images than its flags call for (4 directions, 4 more for glass or an "
          "overlay, 4 per animation frame its frame offsets name)"},
         &CLinter::CheckSmallScenery},
        {{"scenery-frame-offsets", FindingLevel::Warning,
          "a small scenery object keeps frame offsets without flag 15 (they are not written), or has them without "
          "being animated"},
         &CLinter::CheckSmallScenery},
        {{"scenery-tree-height", FindingLevel::Note,
          "a small scenery object taller than 64, which OpenRCT2 takes for a tree"},
         &CLinter::CheckSmallScenery},
        {{"scenery-unknown-flags", FindingLevel::Warning,
          "a small scenery object sets flag bits 28-31, which neither game knows"},
         &CLinter::CheckSmallScenery},
    };
    return table;
}

std::vector<tag_FINDING> CLinter::Run()
{
    const ObjectTypeInfo& type = DescribeObjectType(m_doc.GetType());
    std::vector<void (CLinter::*)()> done;
    for (const RuleEntry& entry : RuleTable()) {
        // A check runs if the object type lists at least one of its rules, and it then reports
        // whatever it finds, also under its other rules.
        if (!type.HasLintRule(entry.rule.id) || std::find(done.begin(), done.end(), entry.check) != done.end())
            continue;
        // Noted before the two filters below, so that a check they leave out is not considered
        // again at its next row.
        done.push_back(entry.check);
        if (m_options.indexChecksOnly && !UsesIndex(entry.check))
            continue;
        if (m_options.errorsOnly && !ReportsErrors(entry.check))
            continue;
        (this->*entry.check)();
    }
    // A check that reports errors can report warnings and notes too, such as member-type beside
    // too-many-members, so filtering the checks is not enough.
    if (m_options.errorsOnly)
        std::erase_if(m_findings, [](const tag_FINDING& finding) { return finding.level != FindingLevel::Error; });
    // The list is a member, which a plain return would copy; moving it leaves the linter without
    // its findings.
    return std::move(m_findings);
}

bool CLinter::ReportsErrors(void (CLinter::*check)())
{
    return std::any_of(RuleTable().begin(), RuleTable().end(), [&](const RuleEntry& entry) {
        return entry.check == check && entry.rule.level == FindingLevel::Error;
    });
}

bool CLinter::UsesIndex(void (CLinter::*check)())
{
    // Rules whose outcome depends on the installed objects. A new rule of that kind has to be
    // added here, or a run of the index checks alone would leave out its check.
    static const char* const kIndexRules[] = {"name-clash", "member-missing", "member-group"};
    for (const RuleEntry& entry : RuleTable())
        if (entry.check == check && std::any_of(std::begin(kIndexRules), std::end(kIndexRules), [&](const char* rule) {
                return std::string_view(rule) == entry.rule.id;
            }))
            return true;
    return false;
}

size_t CLinter::TurnOf(const std::string& rule)
{
    // Counts distinct checks and not rows. file-missing gives 0, stock-flag 1 and name-clash 2,
    // while member-missing and member-type both give 3 because one check reports them. An unknown
    // rule gives the number of checks, 10, and so sorts behind all others.
    std::vector<void (CLinter::*)()> checks;
    for (const RuleEntry& entry : RuleTable()) {
        auto at = std::find(checks.begin(), checks.end(), entry.check);
        if (at == checks.end())
            at = checks.insert(checks.end(), entry.check);
        if (rule == entry.rule.id)
            return static_cast<size_t>(at - checks.begin());
    }
    return checks.size();
}

} // namespace

bool IsIndexCheckRule(const std::string& rule)
{
    // Answers for the whole check, not the single rule. member-type needs no index, yet the result
    // is true, because the check that reports it also reports member-missing.
    for (const RuleEntry& entry : CLinter::RuleTable())
        if (rule == entry.rule.id)
            return CLinter::UsesIndex(entry.check);
    return false;
}

std::vector<tag_FINDING> MergeIndexFindings(const std::vector<tag_FINDING>& earlier, std::vector<tag_FINDING> fresh)
{
    // A whole run gives each check's findings together, the checks in their order: the two lists
    // merge by the turn of their checks, each keeping its own order.
    std::vector<tag_FINDING> merged;
    merged.reserve(earlier.size() + fresh.size());
    size_t next = 0;
    for (const tag_FINDING& finding : earlier) {
        // Old findings of these checks are dropped completely, including those that need no index,
        // because the fresh run has made them again; keeping them would list them twice.
        if (IsIndexCheckRule(finding.rule))
            continue;
        const size_t turn = CLinter::TurnOf(finding.rule);
        // Fresh findings go in ahead of the first earlier one whose check has a later turn. A
        // fresh member-type (turn 3) lands after an earlier stock-flag (1) and before an earlier
        // string-blank (5). What is left over follows at the end.
        while (next < fresh.size() && CLinter::TurnOf(fresh[next].rule) < turn)
            merged.push_back(std::move(fresh[next++]));
        merged.push_back(finding);
    }
    for (; next < fresh.size(); ++next)
        merged.push_back(std::move(fresh[next]));
    return merged;
}

const std::vector<tag_LINTRULE>& LintRules()
{
    // Built at the first call and kept, so callers may hold on to the reference.
    static const std::vector<tag_LINTRULE> rules = [] {
        std::vector<tag_LINTRULE> list;
        for (const RuleEntry& entry : CLinter::RuleTable())
            list.push_back(entry.rule);
        return list;
    }();
    return rules;
}

std::vector<tag_FINDING> LintDocument(CPLOVEXDoc& doc, const tag_LINTOPTIONS& options)
{
    try {
        // Any exception ends the run, and the findings made up to then are given up. The single
        // finding in their place has the level error, so HasErrors does not take a failed run for
        // one that found nothing wrong.
        return CLinter(doc, options).Run();
    } catch (...) {
        return {tag_FINDING{"lint-failed", FindingLevel::Error, "the checks could not be completed (out of memory)",
                            FindingItem::Object, -1}};
    }
}

const char* LevelName(FindingLevel level)
{
    switch (level) {
    case FindingLevel::Error:
        return "error";
    case FindingLevel::Warning:
        return "warning";
    case FindingLevel::Note:
        return "note";
    }
    // Reached only by a value outside the enumeration; the switch has no default case, so a
    // compiler can warn when a new level is not handled.
    return "note";
}

bool ParseLintTarget(const std::string& text, LintTarget& target)
{
    // The words must match exactly, small letters included. With an unknown word target keeps the
    // value it had, so a caller can set its default beforehand.
    if (text == "rct2")
        target = LintTarget::Rct2;
    else if (text == "openrct2")
        target = LintTarget::OpenRct2;
    else if (text == "both")
        target = LintTarget::Both;
    else
        return false;
    return true;
}

bool HasErrors(const std::vector<tag_FINDING>& findings)
{
    // False for an empty list; warnings and notes do not count.
    return std::any_of(findings.begin(), findings.end(),
                       [](const tag_FINDING& finding) { return finding.level == FindingLevel::Error; });
}
