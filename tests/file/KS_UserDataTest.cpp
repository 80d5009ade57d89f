// The user-data store: saved sections and their file, temporary values, lists and the lock.
#include "file/KS_UserData.h"

#include "base/Logger.h"
#include "file/MkzContainer.h"
#include "TempFolder.h"
#include "WriterTestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using ks::base::Logger;
using ks::ui::KS_UserData;
using ks::test::TempFolder;
using writer_test::Bytes;

namespace {

// Returns "<missing>" when the file cannot be read, the inflated text when the file is an MKZ
// container, and the raw bytes otherwise, so tests compare text whichever way it was stored.
std::string FileText(const std::string& path)
{
    Bytes bytes;
    if (!writer_test::ReadAll(path, bytes))
        return "<missing>";
    Bytes inflated;
    if (writer_test::InflateContainer(bytes, inflated))
        return std::string(inflated.begin(), inflated.end());
    return std::string(bytes.begin(), bytes.end());
}

// An MKZ container starts with the bytes 'M','K','Z',0; anything shorter than four bytes is plain
// text.
bool IsContainer(const std::string& path)
{
    Bytes bytes;
    return writer_test::ReadAll(path, bytes) && bytes.size() >= 4 && bytes[0] == 'M' &&
           bytes[1] == 'K' && bytes[2] == 'Z' && bytes[3] == 0;
}

// The text the store writes for a document holding one "!DATA_STRING" member.
std::string OneStringDocument(const std::string& name, const std::string& value)
{
    // Tabs and CRLF exactly as Save writes them, so the result can be compared byte for byte with
    // FileText.
    return "{\r\n\t\"!DATA_STRING\":{\r\n\t\t\"" + name + "\":\"" + value + "\"\r\n\t}\r\n}";
}

// A file saved by a store that `fill` gave its values.
std::string SavedFile(const TempFolder& temp, const char* name, const std::function<void(KS_UserData&)>& fill)
{
    // A failed Save is reported through EXPECT but the path is still returned, so the caller's
    // checks also run.
    const std::string path = temp.File(name);
    KS_UserData data;
    fill(data);
    EXPECT_TRUE(data.Save(path.c_str())) << name;
    return path;
}

// ---- the file ----------------------------------------------------------------------------

TEST(UserDataFile, SaveThenLoadGivesTheSameValuesInAllThreeSections)
{
    // Covers the edges of each type: INT_MIN, a negative float, an empty string, and names and
    // values with blanks, colons and backslashes.
    TempFolder temp;
    const std::string path = SavedFile(temp, "dorva_data.dat", [](KS_UserData& data) {
        data.Set_Int("DORVA_SERVER_TYPE", 2);
        data.Set_Int("low", INT_MIN);
        data.Set_Float("scale", 1.5f);
        data.Set_Float("neg", -0.25f);
        data.Set_String("patchAddr", "http://patch.example/base/");
        data.Set_String("Install Dir", "C:\\Quor Games");
        data.Set_String("empty", "");
    });
    KS_UserData data;
    data.Load(path.c_str());
    EXPECT_EQ(data.Get_Int("DORVA_SERVER_TYPE"), 2);
    EXPECT_EQ(data.Get_Int("low"), INT_MIN);
    EXPECT_FLOAT_EQ(data.Get_Float("scale"), 1.5f);
    EXPECT_FLOAT_EQ(data.Get_Float("neg"), -0.25f);
    EXPECT_STREQ(data.Get_String("patchAddr"), "http://patch.example/base/");
    EXPECT_STREQ(data.Get_String("Install Dir"), "C:\\Quor Games");
    EXPECT_STREQ(data.Get_String("empty"), "");
    // Is_Float looks only in the float section; "DORVA_SERVER_TYPE" exists, but as an int.
    EXPECT_TRUE(data.Is_Float("scale"));
    EXPECT_FALSE(data.Is_Float("DORVA_SERVER_TYPE"));
}

// Sections appear in the order their first value was set (int, then string, then float); members
// keep their first-set order, floats print with six decimals, and the last member of each section
// has no comma.
TEST(UserDataFile, TextHasSectionsInFirstSetOrderWithTabsAndCrLf)
{
    TempFolder temp;
    const std::string path = temp.File("u.dat");
    KS_UserData data;
    data.Set_Int("DORVA_SERVER_TYPE", 2);
    data.Set_String("patchAddr", "http://p/");
    data.Set_Int("clientVersion", 105);
    data.Set_Float("f", 2.0f);
    data.Set_String("Install Dir", "D:\\Quor Games");
    data.Set_Int("DORVA_SERVER_TYPE", 3);  // replaced in place
    ASSERT_TRUE(data.Save(path.c_str()));
    EXPECT_EQ(FileText(path),
              "{\r\n"
              "\t\"!DATA_INT\":{\r\n"
              "\t\t\"DORVA_SERVER_TYPE\":3,\r\n"
              "\t\t\"clientVersion\":105\r\n"
              "\t},\r\n"
              "\t\"!DATA_STRING\":{\r\n"
              "\t\t\"patchAddr\":\"http://p/\",\r\n"
              "\t\t\"Install Dir\":\"D:\\Quor Games\"\r\n"
              "\t},\r\n"
              "\t\"!DATA_FLOAT\":{\r\n"
              "\t\t\"f\":2.000000\r\n"
              "\t}\r\n"
              "}");
}

TEST(UserDataFile, ContainerOnlyWhenItIsShorterThanTheText)
{
    TempFolder temp;

    // Few values: compression cannot pay for the header, the text is stored as it is.
    const std::string small =
        SavedFile(temp, "small.dat", [](KS_UserData& data) { data.Set_String("a", "b"); });
    // One short pair: the deflated stream plus header would not be smaller, so the file holds the
    // text itself.
    EXPECT_FALSE(IsContainer(small));
    EXPECT_EQ(FileText(small), OneStringDocument("a", "b"));

    // Many alike values: an MKZ container announcing the text's length, and smaller than it.
    const std::string large = SavedFile(temp, "large.dat", [](KS_UserData& data) {
        // 200 members with the same value compress well enough to pay for the header.
        for (int i = 0; i < 200; ++i)
            data.Set_String(("Install Dir " + std::to_string(i)).c_str(), "C:\\Quor Games\\Launcher");
    });
    std::string text;
    Bytes bytes;
    ASSERT_TRUE(writer_test::ReadAll(large, bytes));
    ASSERT_TRUE(IsContainer(large));
    text = FileText(large);
    // Bytes 4 to 7 hold the uncompressed text length, least significant byte first.
    const uint32_t announced = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 |
                               uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    EXPECT_EQ(announced, text.size());
    EXPECT_LT(bytes.size(), text.size());
    KS_UserData back;
    back.Load(large.c_str());
    EXPECT_STREQ(back.Get_String("Install Dir 199"), "C:\\Quor Games\\Launcher");
}

// Another writer (the launcher) may announce more bytes than its stream holds; the file still
// loads, so repair and uninstall see the saved values.
TEST(UserDataFile, ContainerAnnouncingMoreBytesThanItsTextLoads)
{
    const std::string text = OneStringDocument("Install Dir", "C:/Quor Games/Launcher");
    // compressBound gives the largest stream compress2 can write; the buffer is then cut to the
    // length compress2 reports back.
    uLongf streamLength = compressBound(uLong(text.size()));
    Bytes file(ks::file::kMkzHeaderSize + streamLength);
    ASSERT_EQ(compress2(file.data() + ks::file::kMkzHeaderSize, &streamLength,
                        reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    file.resize(ks::file::kMkzHeaderSize + streamLength);
    // 4096 bytes more than the stream inflates to, so the loader must accept a short stream.
    const uint32_t announced = uint32_t(text.size()) + 4096;
    const uint8_t header[] = {'M', 'K', 'Z', 0, uint8_t(announced), uint8_t(announced >> 8), uint8_t(announced >> 16),
                              uint8_t(announced >> 24)};
    std::copy(std::begin(header), std::end(header), file.begin());

    TempFolder temp;
    const std::string path = temp.File("dorva_data.dat");
    ASSERT_TRUE(writer_test::WriteAll(path, file));
    KS_UserData data;
    data.Load(path.c_str());
    EXPECT_STREQ(data.Get_String("Install Dir"), "C:/Quor Games/Launcher");
}

TEST(UserDataFile, StreamThatShrinksLessThanTheHeaderIsStoredPlain)
{
    // Printable noise shrinks by a fixed share once deflate builds its own code tables, and not
    // at all while the text is too short to pay for them: somewhere between, the stream is
    // shorter than the text by less than the container's 8 header bytes.
    const std::vector<uint8_t> noise = ks::test::NoiseBytes(2000, 7);
    std::string value;
    for (uint8_t b : noise) {
        // Maps each noise byte onto the 95 printable characters from ' ' upward; quotes and
        // backslashes are dropped so the value needs no escaping and OneStringDocument matches the
        // saved text.
        const char c = char(' ' + b % 95);
        if (c != '"' && c != '\\')
            value += c;
    }
    std::string found;
    // Grows the value one character at a time until deflate works but its stream plus the 8-byte
    // header is no shorter than the text.
    for (size_t length = 1; length <= value.size() && found.empty(); ++length) {
        const std::string candidate = value.substr(0, length);
        const std::string text = OneStringDocument("v", candidate);
        // stream goes in as the text length and comes back as the stream length; kMkzSlack leaves
        // room for a stream that grows, and a return of 0 is taken as success.
        std::vector<uint8_t> out(text.size() + ks::file::kMkzSlack);
        uint32_t stream = uint32_t(text.size());
        if (ks::file::DeflateBuffer(out.data(), stream, reinterpret_cast<const uint8_t*>(text.data()),
                                    uint32_t(text.size())) == 0 &&
            stream + ks::file::kMkzHeaderSize >= text.size())
            found = candidate;
    }
    ASSERT_FALSE(found.empty()) << "no text at the edge of paying";

    TempFolder temp;
    const std::string path = temp.File("edge.dat");
    KS_UserData data;
    data.Set_String("v", found.c_str());
    ASSERT_TRUE(data.Save(path.c_str()));
    // Even though deflate shrank this text, the saving is under the header size, so Save stores it
    // plain.
    EXPECT_FALSE(IsContainer(path));
    EXPECT_EQ(FileText(path), OneStringDocument("v", found));
}

TEST(UserDataFile, LoadingAMissingFileThenSettingAndSavingCreatesIt)
{
    TempFolder temp;
    const std::string path = temp.File("new_data.dat");
    KS_UserData data;
    // A missing file still gives an empty document and records the path, so later sets and
    // Save(nullptr) work.
    data.Load(path.c_str());
    ASSERT_TRUE(data.HasDocument());
    EXPECT_EQ(data.GetPath(), path);
    EXPECT_EQ(data.Get_Int("DORVA_SERVER_TYPE"), 0);
    // Null, not "", because no string section exists yet.
    EXPECT_EQ(data.Get_String("patchAddr"), nullptr);

    data.Set_Int("DORVA_SERVER_TYPE", 1);
    ASSERT_TRUE(data.Save(nullptr));  // to the loaded path
    ASSERT_TRUE(writer_test::Exists(path));
    KS_UserData back;
    back.Load(path.c_str());
    EXPECT_EQ(back.Get_Int("DORVA_SERVER_TYPE"), 1);
}

TEST(UserDataFile, SaveOverAnOldFileReplacesItAndAFailedSaveKeepsIt)
{
    TempFolder temp;
    const std::string path = temp.File("data.dat");
    ASSERT_TRUE(writer_test::WriteText(path, "old contents that are longer than the new document"));
    KS_UserData data;
    data.Set_String("a", "b");
    ASSERT_TRUE(data.Save(path.c_str()));
    EXPECT_EQ(FileText(path), OneStringDocument("a", "b"));

    // A folder without a parent cannot take the file: nothing is written there.
    const std::string nowhere = temp.File("no/such/folder/data.dat");
    // Save does not create missing folders; it returns false and the earlier file keeps its
    // contents.
    EXPECT_FALSE(data.Save(nowhere.c_str()));
    EXPECT_FALSE(writer_test::Exists(nowhere));
    EXPECT_EQ(FileText(path), OneStringDocument("a", "b"));
}

TEST(UserDataFile, NumbersSavedAsStringsReadBackAsTheirText)
{
    TempFolder temp;
    const std::string path =
        SavedFile(temp, "d.dat", [](KS_UserData& data) { data.Set_String("clientVersion", "105"); });
    KS_UserData data;
    data.Load(path.c_str());
    EXPECT_STREQ(data.Get_String("clientVersion"), "105");
}

// The launcher writes its own texts into the file. One that starts with a digit comes back typed
// as a number; a load and save must still keep it whole, blanks and all.
TEST(UserDataFile, LauncherTextsThatReadAsNumbersSurviveLoadAndSave)
{
    TempFolder temp;
    const std::string path = temp.File("dorva_data.dat");
    // The launcher's format: one line with no blanks, and texts that begin with digits.
    ASSERT_TRUE(writer_test::WriteText(
        path, "{\"!DATA_STRING\":{\"I_NAME_1\":\"3 Kingdoms\",\"I_Dir_1\":\"2nd Drive:/A,B\",\"I_Ver\":\"105\"}}"));
    {
        KS_UserData data;
        data.Load(path.c_str());
        ASSERT_TRUE(data.Save(path.c_str()));
    }
    // Two load and save rounds after the first prove the text stays stable over repeated saves.
    for (int round = 0; round < 2; ++round) {
        KS_UserData data;
        data.Load(path.c_str());
        EXPECT_STREQ(data.Get_String("I_NAME_1"), "3 Kingdoms") << round;
        EXPECT_STREQ(data.Get_String("I_Dir_1"), "2nd Drive:/A,B") << round;
        EXPECT_STREQ(data.Get_String("I_Ver"), "105") << round;
        ASSERT_TRUE(data.Save(path.c_str()));
    }
    // After saving, "105" is written bare as a number, yet Get_String still returns "105".
    EXPECT_NE(FileText(path).find("\t\t\"I_Ver\":105"), std::string::npos) << "numeric text stays bare";
}

TEST(UserDataFile, NullValuesReadAsEmptyOrZero)
{
    TempFolder temp;
    const std::string path = temp.Write(
        "nulls.dat", "{\"!DATA_INT\":{\"n\":null},\"!DATA_FLOAT\":{\"f\":null},\"!DATA_STRING\":{\"s\":null}}");
    KS_UserData data;
    data.Load(path.c_str());
    // JSON nulls read as 0, 0.0 and "", and a null member still counts as a string member.
    EXPECT_EQ(data.Get_Int("n"), 0);
    EXPECT_EQ(data.Get_Float("f"), 0.0f);
    EXPECT_STREQ(data.Get_String("s"), "");
    EXPECT_TRUE(data.Is_String("s"));
}

TEST(UserDataFile, SecondLoadOfTheSamePathChangesNothingAnotherPathStartsOver)
{
    TempFolder temp;
    const std::string first = temp.Write("first.dat", OneStringDocument("k", "one"));
    const std::string second = temp.Write("second.dat", OneStringDocument("k", "two"));
    KS_UserData data;
    data.Load(first.c_str());
    data.SetTemp_Int("IsUninstall", 1);
    data.Set_String("k", "changed");

    // Reloading the path already loaded keeps unsaved changes and temporary values.
    data.Load(first.c_str());
    EXPECT_STREQ(data.Get_String("k"), "changed");
    EXPECT_EQ(data.GetTemp_Int("IsUninstall"), 1);

    // A different path discards the unsaved value and the temporary values and takes the new
    // file's contents.
    data.Load(second.c_str());
    EXPECT_STREQ(data.Get_String("k"), "two");
    EXPECT_FALSE(data.IsTemp_Int("IsUninstall"));
    EXPECT_EQ(data.GetPath(), second);

    // A null path loads nothing new and keeps the previous path.
    data.Load(nullptr);
    EXPECT_EQ(data.GetPath(), second);
}

TEST(UserDataFile, ReleasedStoreIgnoresSavedValuesUntilTheNextLoad)
{
    TempFolder temp;
    const std::string path = temp.File("r.dat");
    KS_UserData data;
    data.Set_Int("a", 1);
    data.SetTemp_Int("t", 1);
    // Release drops the document and the temporary values.
    data.Release();
    EXPECT_FALSE(data.HasDocument());
    EXPECT_FALSE(data.IsTemp_Int("t"));

    // Without a document, saved-value setters are ignored, getters return 0 or null, and Save
    // fails without creating a file.
    data.Set_Int("a", 2);
    EXPECT_EQ(data.Get_Int("a"), 0);
    EXPECT_EQ(data.Get_String("a"), nullptr);
    EXPECT_FALSE(data.Is_Int("a"));
    EXPECT_EQ(data.Include_Count(""), 0);
    EXPECT_FALSE(data.Save(path.c_str()));
    EXPECT_FALSE(writer_test::Exists(path));
    // Temporary values still work without a document.
    data.SetTemp_Int("t", 5);
    EXPECT_EQ(data.GetTemp_Int("t"), 5);

    data.Load(path.c_str());
    data.Set_Int("a", 3);
    EXPECT_EQ(data.Get_Int("a"), 3);
}

TEST(UserDataFile, LoadAndSaveLogLines)
{
    Logger* logger = Logger::GetInstance() ? Logger::GetInstance() : Logger::Create();
    ASSERT_NE(logger, nullptr);
    logger->SetConsole(nullptr);
    logger->SetOutput(1);
    auto captured = [](const std::function<void()>& action) {
        // Flushing before and after keeps earlier buffered output out of the capture and this
        // action's output in it.
        fflush(stdout);
        ::testing::internal::CaptureStdout();
        action();
        fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    };
    TempFolder temp;
    const std::string present = temp.Write("p.dat", OneStringDocument("k", "v"));
    const std::string missing = temp.File("m.dat");
    // The file layer logs its own lines between the store's first and last.
    auto firstAndLast = [](const std::string& lines) {
        const size_t firstEnd = lines.find('\n');
        // Searching back from size-2 skips the final newline and finds the one before the last
        // line; the text must hold at least two lines.
        const size_t lastStart = lines.rfind('\n', lines.size() - 2);
        return lines.substr(0, firstEnd + 1) + lines.substr(lastStart + 1);
    };
    KS_UserData data;
    EXPECT_EQ(firstAndLast(captured([&] { data.Load(present.c_str()); })),
              "[ks::file::KS_Json::LoadFileNew] KS_Json::LoadFileNew :  " + present + "\n" +
                  "[ks::ui::KS_UserData::Load] ### File Load : " + present + "\n");
    EXPECT_EQ(firstAndLast(captured([&] { data.Load(missing.c_str()); })),
              "[ks::file::KS_Json::LoadFileNew] KS_Json::LoadFileNew :  " + missing + "\n" +
                  "[ks::ui::KS_UserData::Load] ### File Load Error " + missing + "\n");
    // Save logs a single line naming the path, with no file-layer lines.
    EXPECT_EQ(captured([&] { data.Save(missing.c_str()); }),
              "[ks::ui::KS_UserData::Save] ### File Save : " + missing + "\n");
    logger->SetOutput(0);
}

// ---- saved values ------------------------------------------------------------------------

TEST(UserDataValues, IntThenStringOfOneNameKeepsBoth)
{
    // Each type has its own section, so one name can hold an int and a string at once without
    // either replacing the other.
    KS_UserData data;
    data.Set_Int("clientVersion", 7);
    data.Set_String("clientVersion", "seven");
    EXPECT_EQ(data.Get_Int("clientVersion"), 7);
    EXPECT_STREQ(data.Get_String("clientVersion"), "seven");
    EXPECT_TRUE(data.Is_Int("clientVersion"));
    EXPECT_TRUE(data.Is_String("clientVersion"));
    EXPECT_FALSE(data.Is_Float("clientVersion"));
}

TEST(UserDataValues, MissingSectionsAndMembers)
{
    KS_UserData data;
    // Null only while no string section exists; once any string is set, a missing member reads as
    // "".
    EXPECT_EQ(data.Get_String("x"), nullptr);  // no section yet
    data.Set_String("y", "1");
    EXPECT_STREQ(data.Get_String("x"), "");  // section, no member
    EXPECT_EQ(data.Get_Int("x"), 0);
    EXPECT_EQ(data.Get_Float("x"), 0.0f);
    EXPECT_FALSE(data.Is_Int("x"));
    EXPECT_FALSE(data.Is_String(nullptr));

    // A null name sets nothing and creates no section.
    data.Set_Int(nullptr, 1);
    EXPECT_FALSE(data.Is_Int(""));
    data.Set_String("z", nullptr);
    EXPECT_FALSE(data.Is_String("z"));
}

TEST(UserDataValues, PrefixCountsAndNthMatch)
{
    KS_UserData data;
    // Include_Count and Include_String look only in the string section, so the int "Drive 3" is
    // never matched.
    EXPECT_EQ(data.Include_Count("Drive"), 0);  // no section
    EXPECT_EQ(data.Include_String("Drive", 0), nullptr);
    data.Set_String("Drive 1", "C:\\");
    data.Set_String("Old Drive", "X:\\");
    data.Set_String("Drive 2", "D:\\");
    data.Set_String("Driver", "E:\\");
    data.Set_Int("Drive 3", 3);  // another section

    struct Case {
        const char* prefix;
        int32_t count;
    };
    // "Drive" matches "Drive 1", "Drive 2" and "Driver" but not "Old Drive": the prefix must start
    // the name; "" matches all four string members.
    const Case counts[] = {{"Drive", 3}, {"Drive ", 2}, {"rive", 0}, {"", 4}, {nullptr, 0}, {"Drive 10", 0}};
    for (const Case& c : counts)
        EXPECT_EQ(data.Include_Count(c.prefix), c.count) << (c.prefix ? c.prefix : "(null)");

    struct Nth {
        const char* prefix;
        int32_t n;
        const char* value;  // null: none
    };
    // Matches are counted in set order: for "Drive", index 1 skips "Old Drive" and gives "D:\\";
    // for "", index 1 is "Old Drive".
    const Nth nths[] = {{"Drive", 0, "C:\\"}, {"Drive", 1, "D:\\"}, {"Drive", 2, "E:\\"},
                        {"Drive", 3, nullptr}, {"Drive", -1, nullptr}, {"", 1, "X:\\"},
                        {nullptr, 0, nullptr}};
    for (const Nth& c : nths) {
        const char* got = data.Include_String(c.prefix, c.n);
        if (c.value)
            EXPECT_STREQ(got, c.value) << (c.prefix ? c.prefix : "(null)") << " " << c.n;
        else
            EXPECT_EQ(got, nullptr) << (c.prefix ? c.prefix : "(null)") << " " << c.n;
    }
}

// ---- temporary values and lists ----------------------------------------------------------

TEST(UserDataTemp, TemporaryValuesAndListsAreNeverSaved)
{
    TempFolder temp;
    const std::string path = temp.File("t.dat");
    KS_UserData data;
    data.Set_Int("kept", 1);
    data.SetTemp_Int("IsUninstall", 1);
    data.SetTemp_Float("tempFloat", 2.5f);
    data.SetTemp_String("Default Install Dir", "C:\\");
    data.SetList_Int("intList", 4);
    data.SetList_Float("floatList", 4.5f);
    data.SetList_String("stringList", "listText");
    ASSERT_TRUE(data.Save(path.c_str()));

    // No temporary or list name or value appears anywhere in the saved text.
    const std::string text = FileText(path);
    for (const char* name : {"IsUninstall", "tempFloat", "Default Install Dir", "intList",
                             "floatList", "stringList", "listText"})
        EXPECT_EQ(text.find(name), std::string::npos) << name;
    KS_UserData back;
    back.Load(path.c_str());
    EXPECT_EQ(back.Get_Int("kept"), 1);
    EXPECT_FALSE(back.IsTemp_Int("IsUninstall"));
    EXPECT_EQ(back.GetListSize_Int("intList"), 0);
}

TEST(UserDataTemp, SetGetAndMissingKeys)
{
    KS_UserData data;
    data.SetTemp_Int("n", 3);
    // A second set of the same name replaces the value.
    data.SetTemp_Int("n", 4);
    data.SetTemp_Float("f", 0.5f);
    EXPECT_EQ(data.GetTemp_Int("n"), 4);
    EXPECT_EQ(data.GetTemp_Float("f"), 0.5f);
    EXPECT_EQ(data.GetTemp_Int("none"), 0);
    EXPECT_EQ(data.GetTemp_Float("none"), 0.0f);
    // Temporary ints and floats are kept apart; "n" exists only as an int.
    EXPECT_FALSE(data.IsTemp_Float("n"));

    const char* text = "C:\\";
    // SetTemp_String returns the very pointer it was given.
    EXPECT_EQ(data.SetTemp_String("dir", text), text);
    EXPECT_STREQ(data.GetTemp_String("dir"), "C:\\");
    // A null text stores nothing and returns null.
    EXPECT_EQ(data.SetTemp_String("nulltext", nullptr), nullptr);
    EXPECT_FALSE(data.IsTemp_String("nulltext"));
    EXPECT_EQ(data.GetTemp_String("unknown"), nullptr);
    EXPECT_EQ(data.GetTemp_String(nullptr), nullptr);
    // A null name sets nothing and reads as 0.
    data.SetTemp_Int(nullptr, 1);
    EXPECT_EQ(data.GetTemp_Int(nullptr), 0);
}

TEST(UserDataLists, BoundsClearAndDelete)
{
    KS_UserData data;
    for (int v : {10, 20, 30})
        data.SetList_Int("L", v);
    EXPECT_EQ(data.GetListSize_Int("L"), 3);

    struct Get {
        int32_t index;
        int32_t value;
    };
    // Indexes below 0 or at the length read as 0, not as an error.
    for (const Get& c : {Get{0, 10}, Get{2, 30}, Get{-1, 0}, Get{3, 0}})
        EXPECT_EQ(data.GetList_Int("L", c.index), c.value) << c.index;
    EXPECT_EQ(data.GetList_Int("missing", 0), 0);
    EXPECT_EQ(data.GetListSize_Int("missing"), 0);

    // Deleting at an index outside 0 to length-1 does nothing.
    data.DelList_Int("L", 3);   // equal to the length: nothing
    data.DelList_Int("L", -1);  // nothing
    EXPECT_EQ(data.GetListSize_Int("L"), 3);
    data.DelList_Int("L", 0);   // later elements move up
    EXPECT_EQ(data.GetList_Int("L", 0), 20);
    EXPECT_EQ(data.GetListSize_Int("L"), 2);

    data.ClearList_Int("L");
    EXPECT_EQ(data.GetListSize_Int("L"), 0);
    data.SetList_Int("L", 5);
    EXPECT_EQ(data.GetList_Int("L", 0), 5);

    data.SetList_Float("F", 1.5f);
    data.SetList_Float("F", 2.5f);
    data.DelList_Float("F", 1);
    EXPECT_EQ(data.GetListSize_Float("F"), 1);
    EXPECT_EQ(data.GetList_Float("F", 0), 1.5f);
    EXPECT_EQ(data.GetList_Float("F", 1), 0.0f);
    data.ClearList_Float("F");
    EXPECT_EQ(data.GetListSize_Float("F"), 0);
}

TEST(UserDataLists, StringListsDeleteByIndexOrFirstEqualText)
{
    KS_UserData data;
    for (const char* s : {"a", "b", "a", "c"})
        data.SetList_String("S", s);
    // A null text is not appended, so the list keeps four entries.
    data.SetList_String("S", nullptr);
    EXPECT_EQ(data.GetListSize_String("S"), 4);
    EXPECT_EQ(data.GetList_String("S", 4), nullptr);
    EXPECT_EQ(data.GetList_String("S", -1), nullptr);

    // "a","b","a","c" becomes "b","a","c".
    data.DelList_String("S", "a");  // the first "a" only
    ASSERT_EQ(data.GetListSize_String("S"), 3);
    EXPECT_STREQ(data.GetList_String("S", 0), "b");
    EXPECT_STREQ(data.GetList_String("S", 1), "a");
    data.DelList_String("S", "zz");
    EXPECT_EQ(data.GetListSize_String("S"), 3);

    // Deletes by index: "b","a","c" becomes "b","c".
    data.DelList_String2("S", 1);
    EXPECT_STREQ(data.GetList_String("S", 1), "c");
    data.ClearList_String("S");
    EXPECT_EQ(data.GetListSize_String("S"), 0);
}

TEST(UserDataChange, EveryNonZeroByteBecomes256MinusIt)
{
    // 'a' is 97, and 256-97 = 159 = 0x9F; 0x01 and 0xFF swap; a second call restores the text.
    char text[] = "a\x01\xff";
    EXPECT_TRUE(KS_UserData::Set_Change(text));
    EXPECT_EQ(std::string(text), std::string("\x9f\xff\x01"));
    EXPECT_TRUE(KS_UserData::Set_Change(text));
    EXPECT_EQ(std::string(text), std::string("a\x01\xff"));
    char empty[] = "";
    // An empty or null text changes nothing and returns false.
    EXPECT_FALSE(KS_UserData::Set_Change(empty));
    EXPECT_FALSE(KS_UserData::Set_Change(nullptr));
    // With a size: zero bytes inside are kept and the bytes after them changed too.
    char inner[] = "a\0b";
    // With an explicit size the zero byte stays 0 and 'b' (98) becomes 158 = 0x9E; a size of 0
    // returns false.
    EXPECT_TRUE(KS_UserData::Set_Change(inner, 3));
    EXPECT_EQ(std::string(inner, 3), std::string("\x9f\0\x9e", 3));
    EXPECT_FALSE(KS_UserData::Set_Change(inner, 0));
}

// Scripts and the installer meet in the one store the script global hands out.
TEST(UserDataGlobal, OneStoreForEveryCaller)
{
    KS_UserData* store = ks::ui::Get_UserData();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store, KS_UserData::GetInstance());
    // A temporary value set through one pointer is read back through a fresh call, so both calls
    // give the same object.
    store->SetTemp_Int("global probe", 7);
    EXPECT_EQ(ks::ui::Get_UserData()->GetTemp_Int("global probe"), 7);
}

// ---- the lock ----------------------------------------------------------------------------

TEST(UserDataLock, ReadersRacingAWriterSeeOnlyWholeValues)
{
    TempFolder temp;
    const std::string path = temp.File("race.dat");
    KS_UserData data;
    // Two lengths and letters, so any read that mixes the two values or catches a partial copy
    // equals neither.
    const std::string first(300, 'a');
    const std::string second(200, 'b');
    data.Set_String("k", first.c_str());
    data.SetTemp_String("t", first.c_str());

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread writer([&] {
        for (int i = 0; i < 3000; ++i) {
            const std::string& value = (i & 1) ? second : first;
            data.Set_String("k", value.c_str());
            data.SetTemp_String("t", value.c_str());
            // The list is kept to at most eight entries by dropping its first one, so index 0
            // keeps changing under the readers.
            data.SetList_String("l", value.c_str());
            if (data.GetListSize_String("l") > 8)
                data.DelList_String2("l", 0);
            // Saves at i = 0, 500, … 2500, each while the values are being changed.
            if (i % 500 == 0)
                data.Save(path.c_str());
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                for (const char* got : {data.Get_String("k"), data.GetTemp_String("t"),
                                        data.GetList_String("l", 0)}) {
                    if (!got)
                        continue;
                    // Read after the call returned: the text must not change under the reader.
                    std::this_thread::yield();
                    // The copy is taken only after the yield, so a text freed or overwritten after
                    // the getter returned would count as torn.
                    const std::string seen(got);
                    if (seen != first && seen != second)
                        ++torn;
                }
            }
        });
    }
    writer.join();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    // The last round, i = 2999, is odd, so "k" ends as the 200-'b' value.
    EXPECT_STREQ(data.Get_String("k"), second.c_str());
    KS_UserData back;
    back.Load(path.c_str());
    const char* saved = back.Get_String("k");
    ASSERT_NE(saved, nullptr);
    // Either value may be the one saved; both sides are compared as texts through std::string.
    EXPECT_TRUE(saved == first || saved == second);
}

}  // namespace
