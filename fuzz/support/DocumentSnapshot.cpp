/*
 * Turns an open document into a snapshot of plain values, and compares two snapshots field by
 * field. The snapshot is filled through the document's getters and returned by value, so a caller
 * can adjust it before comparing. The comparison stops at the first field that differs and returns
 * a line or more of text about it; an empty string means that no compared field differs. A field
 * added to the snapshot has to be both filled and compared here, or a difference in it goes
 * unnoticed.
 */
#include "DocumentSnapshot.h"

#include "FuzzSupport.h"
#include "document/CPLOVEXDoc.h"

namespace fuzz {

DocumentSnapshot Snapshot(const CPLOVEXDoc& document)
{
    DocumentSnapshot snapshot;
    snapshot.type = document.GetType();
    snapshot.stock = document.IsStock();
    snapshot.isTemplate = document.IsTemplate();
    snapshot.name = document.GetName();
    snapshot.objectPath = document.GetObjectFilePath();
    // Without fixed data the vector stays empty, so a missing block compares equal to one of
    // length 0.
    if (document.GetFixedData())
        snapshot.fixed.assign(document.GetFixedData(), document.GetFixedData() + document.GetFixedDataLength());
    // The document numbers its string blocks from 1 and the snapshot from 0: strings[0] holds
    // block 1.
    for (int block = 0; block < 3; ++block)
        for (const tag_SBKEL& element : document.GetStringBlock(block + 1))
            snapshot.strings[block].push_back({element.language, element.text});
    for (const auto& entry : document.GetPackageList()) {
        DocumentSnapshot::Package package;
        package.index = entry->GetIndex();
        package.header.resize(tag_DATHEADER::kSize);
        // ToBytes gets only a bare pointer, so the buffer must already have its full size here.
        // Keeping the header as bytes lets it be compared and printed as a whole.
        entry->GetHeader().ToBytes(package.header.data());
        package.name = entry->GetName();
        package.path = entry->GetPath();
        snapshot.packages.push_back(std::move(package));
    }
    for (const auto& sprite : document.GetImageList()) {
        DocumentSnapshot::Image image;
        image.number = sprite->GetNumber();
        image.width = sprite->width;
        image.height = sprite->height;
        image.xOffset = sprite->xOffset;
        image.yOffset = sprite->yOffset;
        image.flags = sprite->flags;
        image.data = sprite->GetData();
        image.name = sprite->GetName();
        image.bitmapPath = sprite->GetBitmapPath();
        snapshot.images.push_back(std::move(image));
    }
    return snapshot;
}

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Describe(const DocumentSnapshot::Package& p)
{
    return "index " + std::to_string(p.index) + " name " + Quoted(p.name) + " path " + Quoted(p.path) + " header " +
           Hex(p.header);
}

std::string Describe(const DocumentSnapshot::Image& i)
{
    return "number " + std::to_string(i.number) + " " + std::to_string(i.width) + "x" + std::to_string(i.height) +
           " at " + std::to_string(i.xOffset) + "," + std::to_string(i.yOffset) + " flags " +
           std::to_string(i.flags) + " name " + Quoted(i.name) + " bitmap " + Quoted(i.bitmapPath) + " data " +
           Hex(i.data);
}

// Returns the first difference between two lists, or an empty string. With 2 items expected and 3
// found, the label "package" gives "package: 2 expected, 3 found"; if only the second of two
// differs, the text starts with "package 1:", as positions count from 0.
template <typename T, typename Describer>
std::string ListDifference(const char* what, const std::vector<T>& expected, const std::vector<T>& actual,
                           Describer describe)
{
    // Sizes must match before the loop, which uses the index of expected to read actual as well.
    if (expected.size() != actual.size())
        return std::string(what) + ": " + std::to_string(expected.size()) + " expected, " +
               std::to_string(actual.size()) + " found";
    for (size_t i = 0; i < expected.size(); ++i)
        if (!(expected[i] == actual[i]))
            return std::string(what) + " " + std::to_string(i) + ":\n  expected " + describe(expected[i]) +
                   "\n  found    " + describe(actual[i]);
    return {};
}

} // namespace

std::string FirstDifference(const DocumentSnapshot& expected, const DocumentSnapshot& actual)
{
    if (expected.type != actual.type)
        return "type " + std::to_string(expected.type) + " expected, " + std::to_string(actual.type) + " found";
    if (expected.stock != actual.stock)
        return "stock flag " + std::to_string(expected.stock) + " expected, " + std::to_string(actual.stock) + " found";
    if (expected.isTemplate != actual.isTemplate)
        return "template flag " + std::to_string(expected.isTemplate) + " expected, " +
               std::to_string(actual.isTemplate) + " found";
    if (expected.name != actual.name)
        return "name " + Quoted(expected.name) + " expected, " + Quoted(actual.name) + " found";
    if (expected.objectPath != actual.objectPath)
        return "object file path " + Quoted(expected.objectPath) + " expected, " + Quoted(actual.objectPath) + " found";
    if (expected.fixed != actual.fixed)
        return "fixed data " + Hex(expected.fixed) + " expected, " + Hex(actual.fixed) + " found";
    for (int block = 0; block < 3; ++block) {
        // This string has to outlive the call below, which receives only its c_str() pointer.
        const std::string what = "string block " + std::to_string(block + 1) + " element";
        const std::string difference =
            ListDifference(what.c_str(), expected.strings[block], actual.strings[block],
                           [](const DocumentSnapshot::Element& e) {
                               return "language " + std::to_string(e.language) + " text " + Quoted(e.text);
                           });
        if (!difference.empty())
            return difference;
    }
    // Describe is overloaded, so its bare name could not settle the Describer type; the lambda
    // picks the overload by element type.
    std::string difference =
        ListDifference("package", expected.packages, actual.packages, [](const auto& p) { return Describe(p); });
    // Images are compared only when the packages agree, so that an earlier difference is not
    // overwritten.
    if (difference.empty())
        difference = ListDifference("image", expected.images, actual.images, [](const auto& i) { return Describe(i); });
    return difference;
}

} // namespace fuzz
