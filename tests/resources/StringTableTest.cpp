// The string table: five languages with the same fifty keys, the fixed English texts, and texts
// that the engine's file reader takes back exactly.
#include "ResourceTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// Walks the text one encoded character at a time: the lead byte gives the length (below 0x80 one
// byte, 110xxxxx two, 1110xxxx three, 11110xxx four), and each following byte must have the form
// 10xxxxxx. For example, C3 A9 gives C3 >> 5 == 6, so n = 2; A9 >> 6 == 2 passes, and i moves on
// by 2.
bool IsUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte that fits none of the four forms, such as a lone continuation byte or 0xF8
        // and above, gives n == 0 and the text is rejected.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // This also catches a sequence cut short at the end: a last byte of E2 asks for three
        // bytes, i + 3 exceeds the size, and the text is rejected.
        if (n == 0 || i + n > text.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += n;
    }
    return true;
}

// SetUp loads the embedded string.json and keeps its top-level "string" branch. Every language
// lookup searches under that branch, and a failed ASSERT in SetUp ends the test before any body
// runs.
class StringTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadEmbeddedJson(m_Json, "string.json"));
        m_Strings = m_Json.FindBranch("string", m_Json.GetRoot());
        ASSERT_NE(m_Strings, nullptr);
    }
    // Searches only the children of m_Strings, so a code that is not listed there gives nullptr.
    KSS_Branch* Language(const char* code) { return m_Json.FindBranch(code, m_Strings); }

    KS_Json m_Json;
    KSS_Branch* m_Strings = nullptr;
};

TEST_F(StringTable, FiveLanguagesWithTheSameFiftyKeysInOrder)
{
    // The count is asserted first so that m_list[l] below stays in range, and the loop then also
    // checks that the languages appear in the listed order.
    ASSERT_EQ(m_Strings->m_list.size(), std::size(kStringLanguages));
    const std::vector<std::string> keys = StringKeys();
    for (size_t l = 0; l < std::size(kStringLanguages); ++l) {
        EXPECT_EQ(std::string(m_Strings->m_list[l].m_Key), kStringLanguages[l]);
        KSS_Branch* language = Language(kStringLanguages[l]);
        ASSERT_NE(language, nullptr) << kStringLanguages[l];
        // This is an ASSERT, not an EXPECT, so that indexing m_list[k] cannot run past a shorter
        // language.
        ASSERT_EQ(language->m_list.size(), keys.size()) << kStringLanguages[l];
        for (size_t k = 0; k < keys.size(); ++k) {
            const auto& member = language->m_list[k];
            EXPECT_EQ(std::string(member.m_Key), keys[k]) << kStringLanguages[l];
            EXPECT_EQ(member.m_Type, ks::file::JSON_STRING) << kStringLanguages[l] << " " << keys[k];
            const std::string text(member.m_Value);
            EXPECT_FALSE(text.empty()) << kStringLanguages[l] << " " << keys[k];
            // Quote, backslash and carriage return are forbidden in the stored value. Linefeeds
            // stay allowed, because several English texts below contain "\n".
            EXPECT_EQ(text.find_first_of("\"\\\r"), std::string::npos) << kStringLanguages[l] << " " << keys[k];
            EXPECT_TRUE(IsUtf8(text)) << kStringLanguages[l] << " " << keys[k];
        }
    }
}

// Each case key is a suffix: "07" is looked up as "Launcher_Install_07" and must read exactly
// "Agree". Several keys share one text, so "Cancel" is expected under 08, 20, 25 and 34.
TEST_F(StringTable, FixedEnglishTexts)
{
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"04", "Please read the License Agreement before installing Quor Games DORVA."},
        {"05", "To view the rest of the terms of this agreement, please press the [Page Down] key."},
        {"06", "If you accept the terms of this agreement, please press the <color=00c8d7>[Agree]</color> button. "
               "You must accept the terms in order to install Quor Games DORVA."},
        {"07", "Agree"},
        {"08", "Cancel"}, {"20", "Cancel"}, {"25", "Cancel"}, {"34", "Cancel"},
        {"09", "Install Quor Games DORVA"}, {"21", "Install Quor Games DORVA"},
        {"26", "Install Quor Games DORVA"}, {"45", "Install Quor Games DORVA"},
        {"10", "Required Space"},
        {"11", "Available Space"},
        {"12", "Install Path"},
        {"13", "Not enough disk space."},
        {"14", "Browse"},
        {"15", "Run DORVA on computer start up"},
        {"16", "How to Uninstall"},
        {"17", "Browse to Control Panel > Programs and Features, and select the Quor Games DORVA app and press "
               "Uninstall."},
        {"18", "Back"},
        {"19", "Install"},
        {"23", "Installing Quor Games DORVA"},
        {"27", "Another DORVA Setup program is already running.\nPlease close the Setup program and try again."},
        {"29", "Repair / Uninstall Quor Games DORVA"},
        {"30", "Repair"},
        {"31", "Modify lost or damaged files, Shortcut and Registry keys to repair errors that occurred with the "
               "latest install."},
        {"32", "Uninstall"},
        {"33", "Uninstall Quor Games DORVA from the system."},
        {"35", "Repair Quor Games DORVA"},
        {"38", "Repairing Quor Games DORVA"},
        {"46", "Failed to connect to server.\nPlease try again after checking your network status."},
        {"47", "Close"}, {"49", "Close"},
        {"48", "Quor Games DORVA Setup was blocked by a security program.\nPlease check the security program and "
               "try again.\nIf this message continues to show up, please contact Quor Games Support."},
    };
    KSS_Branch* english = Language("en");
    ASSERT_NE(english, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(Value(m_Json, (std::string("Launcher_Install_") + c.key).c_str(), english), c.text) << c.key;
}

TEST_F(StringTable, EveryLicenceEndsWithTheFontsNotice)
{
    const std::string notice = "See the SIL Open Font License for the specific language, permissions and "
                               "limitations governing your use of this Font Software.\nhttp://scripts.sil.org/OFL";
    for (const char* code : kStringLanguages) {
        const std::string licence = Value(m_Json, "_LICENSE", Language(code));
        // An ASSERT is needed because size() - notice.size() is unsigned; for a shorter licence it
        // would wrap around and make the substr below throw.
        ASSERT_GE(licence.size(), notice.size()) << code;
        EXPECT_EQ(licence.substr(licence.size() - notice.size()), notice) << code;
        // Besides the closing notice, the licence must also name the bundled font somewhere in its
        // text.
        EXPECT_NE(licence.find("Noto Sans CJK KR Bold"), std::string::npos) << code;
    }
}

// For every key, each translation must agree with English on whether each mark is present, and
// must contain exactly as many linefeeds. English is also compared with itself, which always
// passes.
TEST_F(StringTable, TranslationsKeepTheMarkupAndLineBreaksOfEnglish)
{
    KSS_Branch* english = Language("en");
    for (const std::string& key : StringKeys()) {
        // The licence is skipped here, because its ending is checked by the test above.
        if (key == "_LICENSE")
            continue;
        const std::string en = Value(m_Json, key.c_str(), english);
        for (const char* code : kStringLanguages) {
            const std::string text = Value(m_Json, key.c_str(), Language(code));
            // Only presence is compared, not the count. For key 06, English contains
            // "<color=00c8d7>", so every translation must contain it at least once.
            for (const char* mark : {"<color=00c8d7>", "</color>", "[Page Down]", "DORVA"})
                EXPECT_EQ(text.find(mark) != std::string::npos, en.find(mark) != std::string::npos)
                    << code << " " << key << " " << mark;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(en.begin(), en.end(), '\n'))
                << code << " " << key;
        }
    }
}

}  // namespace
