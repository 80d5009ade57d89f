// Read-only views of a file: the bytes in place at granule offsets, nothing for a range that
// is empty, leaves the file or starts off a granule.
#include "TempFolder.h"
#include "file/KS_FileView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using ks::file::KS_FileView;
using ks::test::TempFolder;

namespace {

TEST(FileView, MapsRangesInPlace)
{
    TempFolder temp;
    const uint32_t granule = KS_FileView::Granularity();
    ASSERT_GT(granule, 0u);
    std::string bytes(2 * granule + 100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    KS_FileView file;
    ASSERT_TRUE(file.Open(temp.Write("data", bytes).c_str()));
    EXPECT_EQ(file.Size(), bytes.size());

    struct Case {
        uint64_t offset;
        uint32_t length;
        bool mapped;
    } cases[] = {
        {0, 1, true},
        {0, static_cast<uint32_t>(bytes.size()), true},
        {granule, granule, true},
        {2 * granule, 100, true},             // the short last piece
        {2 * granule, 101, false},            // one byte past the end
        {3 * granule, 1, false},              // starts past the end
        {1, 10, false},                       // off a granule
        {0, 0, false},                        // empty
        {granule, UINT32_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
        const uint8_t* view = file.Map(c.offset, c.length);
        EXPECT_EQ(view != nullptr, c.mapped);
        if (view) {
            EXPECT_EQ(std::memcmp(view, bytes.data() + c.offset, c.length), 0);
        }
        KS_FileView::Unmap(view);
    }

    // A view outlives the file's handles.
    const uint8_t* kept = file.Map(granule, 100);
    ASSERT_NE(kept, nullptr);
    file.Close();
    EXPECT_EQ(std::memcmp(kept, bytes.data() + granule, 100), 0);
    KS_FileView::Unmap(kept);
}

TEST(FileView, EmptyAndMissingFiles)
{
    TempFolder temp;
    KS_FileView file;
    ASSERT_TRUE(file.Open(temp.Write("empty", std::string()).c_str()));
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_EQ(file.Map(0, 1), nullptr);
    EXPECT_FALSE(file.Open(temp.File("none").c_str()));
    EXPECT_FALSE(file.Open(""));
    EXPECT_FALSE(file.Open(nullptr));
}

}  // namespace
