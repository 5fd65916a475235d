#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "container/tag_DATHEADER.h"

// What kind of file an installed object was found in.
enum class InstalledFileKind { Dat, ParkObj, Json };

// One object found by scanning the player's object folders.
struct tag_INSTALLEDOBJECT {
    InstalledFileKind kind = InstalledFileKind::Dat;
    std::string path;        // the .DAT, the .parkobj, or the loose object.json
    std::string folder;      // the scanned folder it was found under
    // A .DAT always has a header; an OpenRCT2 object has one when its originalId is well formed.
    bool hasHeader = false;
    tag_DATHEADER header;
    // OpenRCT2 objects only: "id", "objectType" and the en-GB name (UTF-8).
    std::string id;
    std::string objectType;
    std::string englishName;
    // OpenRCT2 objects only: "properties.sceneryGroup", the id of the group a scenery object names
    // as its primary scenery group; empty when it names none.
    std::string sceneryGroup;

    // The 8 name bytes as text (always 8 characters).
    std::string Name() const { return std::string(reinterpret_cast<const char*>(header.name), 8); }
    // Flags with a source nibble: an object of the original games.
    bool IsOfficialDat() const { return kind == InstalledFileKind::Dat && header.IsStock(); }
};

// What a .DAT's object data says beyond its header; read on request, since it needs the whole file.
struct tag_OBJECTDETAILS {
    bool read = false;            // false when the file could not be read or decoded
    std::string englishName;      // language 0 of the string table, UTF-8; empty when there is none
    // Types 1-4 and 6 name a primary scenery group right after their string table.
    bool hasPrimaryGroup = false;
    tag_DATHEADER primaryGroup;
};

// Counts of one scan.
struct tag_INDEXSTATS {
    size_t files = 0;     // candidate files seen (*.dat, *.parkobj, *.json)
    size_t objects = 0;   // objects indexed
    size_t skipped = 0;   // candidate files that could not be read as an object
    size_t overlong = 0;  // objects left out: an id, object type, name or originalId of more than
                          // 255 bytes, which no real object has
    bool full = false;    // the folders hold more than an index keeps (64 MiB of paths, or of ids,
                          // types and names); the scan stopped there
};

// Progress of a scan: files read so far and the number of candidate files found. Called on the
// scanning thread.
using IndexProgress = std::function<void(size_t done, size_t total)>;

// The objects a player has installed. Built once by scanning folders and never changed after;
// every lookup may be called from any thread, so a built index can be handed from the thread
// that scanned to the one that uses it. Lookups never throw.
class CObjectIndex {
public:
    // Scans each folder and its sub-folders for *.DAT (header only), *.parkobj and *.json files
    // (names in any case). Folders that do not exist are left out of GetFolders(); a folder that
    // cannot be read (or vanishes meanwhile) is passed over, and links to folders are not
    // followed. Files that cannot be read are skipped and counted, and so are objects with fields
    // too long to be real; what is kept is bounded (see tag_INDEXSTATS). A set cancel flag stops
    // the scan early with what it has read. Never throws; returns nullptr only when memory runs out.
    static std::shared_ptr<const CObjectIndex> Build(const std::vector<std::string>& folders,
                                                     const IndexProgress& progress = {},
                                                     const std::atomic<bool>* cancel = nullptr);

    CObjectIndex(const CObjectIndex&) = delete;
    CObjectIndex& operator=(const CObjectIndex&) = delete;

    // The folders that existed and were scanned.
    const std::vector<std::string>& GetFolders() const { return m_folders; }
    const std::vector<tag_INSTALLEDOBJECT>& GetObjects() const { return m_objects; }
    const std::vector<std::string>& GetSkippedFiles() const { return m_skipped; }
    const tag_INDEXSTATS& GetStats() const { return m_stats; }

    // Every object whose header (a .DAT's, or an originalId) has these flags, name and checksum.
    std::vector<const tag_INSTALLEDOBJECT*> FindByHeader(const tag_DATHEADER& header) const;
    // The first .DAT file with exactly this header: the file of a member with that identity.
    const tag_INSTALLEDOBJECT* FindDatFile(const tag_DATHEADER& header) const;
    // Every object with a header of this 8-byte name, as OpenRCT2 matches legacy objects.
    std::vector<const tag_INSTALLEDOBJECT*> FindByName(const uint8_t name[8]) const;
    // The OpenRCT2 object that stands for a legacy header: one whose originalId equals the header,
    // else one whose originalId has the same name and whose type is the header's; nullptr when
    // there is none. Its id is what an OpenRCT2 object names the member by.
    const tag_INSTALLEDOBJECT* FindOpenRct2Object(const tag_DATHEADER& header) const;
    // The installed object a member header stands for, as the editor shows it: a .DAT with the
    // whole header, else an OpenRCT2 object whose originalId equals it, else any object of that
    // name; nullptr when there is none.
    const tag_INSTALLEDOBJECT* FindMember(const tag_DATHEADER& header) const;
    // The first OpenRCT2 object with this id, or nullptr.
    const tag_INSTALLEDOBJECT* FindById(const std::string& id) const;

    // Reads (once, then from memory) what a .DAT's data says; other kinds give read = false.
    // object must be one of GetObjects().
    tag_OBJECTDETAILS GetDetails(const tag_INSTALLEDOBJECT& object) const;
    // The object's English name: the en-GB name of an OpenRCT2 object, language 0 of a .DAT.
    std::string GetEnglishName(const tag_INSTALLEDOBJECT& object) const;
    // The same without reading any file: false, with name empty, for a .DAT whose details have
    // not been read yet (GetDetails reads them).
    bool FindEnglishName(const tag_INSTALLEDOBJECT& object, std::string& name) const;

private:
    CObjectIndex() = default;
    struct HeaderKey {
        uint32_t flags;
        uint64_t name;
        uint32_t checksum;
        bool operator<(const HeaderKey& other) const;
    };
    static HeaderKey KeyOf(const tag_DATHEADER& header);
    static uint64_t NameKey(const uint8_t name[8]);
    void AddLookups();

    std::vector<std::string> m_folders;
    std::vector<tag_INSTALLEDOBJECT> m_objects;
    std::vector<std::string> m_skipped;
    tag_INDEXSTATS m_stats;
    std::multimap<HeaderKey, size_t> m_byHeader;
    std::unordered_multimap<uint64_t, size_t> m_byName;
    std::unordered_multimap<std::string, size_t> m_byId;

    mutable std::mutex m_detailsMutex;
    mutable std::unordered_map<size_t, tag_OBJECTDETAILS> m_details;
};

// Reads what a .DAT's data says (see tag_OBJECTDETAILS). Never throws.
tag_OBJECTDETAILS ReadObjectDetails(const std::string& path);

// Reads the id, objectType, en-GB name, sceneryGroup and originalId of an object.json's text into
// object, as a
// scan does (kind, path and folder are left alone). False, with object untouched, when the text
// is not JSON or has no non-empty id. Never throws.
[[nodiscard]] bool ParseObjectJson(const std::string& text, tag_INSTALLEDOBJECT& object);

// The object type code of an OpenRCT2 objectType ("scenery_small" is 1), or -1 for one that no
// .DAT type has.
int ObjectTypeCodeOf(const std::string& objectType);

// Reads the member of that name (exactly, case and all) of a Zip archive whole, when it holds at most maxSize
// bytes and reads back sound. Never throws.
[[nodiscard]] bool ReadArchiveMember(const std::string& path, const std::string& member, uint64_t maxSize,
                                     std::string& bytes);

// Parses an originalId "FFFFFFFF|NAME    |CCCCCCCC" (26 characters, hex in either case).
[[nodiscard]] bool ParseOriginalId(const std::string& text, tag_DATHEADER& header);
// The originalId of a header, hex in upper case.
std::string FormatOriginalId(const tag_DATHEADER& header);
