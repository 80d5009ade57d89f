/*
 * Captures the log lines that pack-front and file-reader calls write and compares them, without
 * time stamps, with the expected text. LogCapture turns file output on (FILE_DATA) only around one
 * action and then reads the logger's data file back. The single test runs a table of actions on
 * temporary files: a three-byte file, a missing one, and an eight-byte file that is only a
 * container header with no stream. A reader's Create also loads its file through
 * KS_Pack::LoadFile, so those cases expect the load line before their own.
 */
#include "file/KS_FileBuffer.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "file/KS_Pack.h"

#include "TempFolder.h"
#include "base/Logger.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

using ks::base::Logger;
using ks::file::KS_FileBuffer;
using ks::file::KS_Pack;
using ks::test::TempFolder;

namespace {

// The lines one action adds to "log_data.txt", without their time stamps.
class LogCapture {
public:
    LogCapture()
    {
        static TempFolder folder;  // the logger keeps its folder for the whole run
        // When another test already made the logger, its folder is used as it is; Run reads from
        // GetLogFilePath, so either logger works.
        m_Logger = Logger::GetInstance() ? Logger::GetInstance() : Logger::Create(folder.Path().c_str());
    }
    // File output is left off, so later tests do not write to the data file.
    ~LogCapture() { m_Logger->SetFileMode(Logger::FILE_NONE); }

    // Returns each line of the log file with the time stamp cut off and a single '\n' at the end.
    // File output is on only while the action runs.
    std::string Run(const std::function<void()>& action)
    {
        m_Logger->SetFileMode(Logger::FILE_DATA);
        action();
        m_Logger->SetFileMode(Logger::FILE_NONE);
        std::ifstream in(m_Logger->GetLogFilePath(), std::ios::binary);
        std::string lines, line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')  // the log file is written in text mode
                line.pop_back();
            // The first "] " closes the stamp: "[stamp] [ks::file::X] # msg" becomes
            // "[ks::file::X] # msg". A line with no "] " is kept whole.
            const size_t stamp = line.find("] ");
            lines += line.substr(stamp == std::string::npos ? 0 : stamp + 2) + "\n";
        }
        return lines;
    }

private:
    Logger* m_Logger;
};

// Each expected string holds every line that one action writes, in order, so an extra or missing
// message also fails the case.
TEST(FileLogLines, MessagesOfThePackFrontAndReaders)
{
    LogCapture capture;
    TempFolder temp;
    const std::string present = temp.Write("present.txt", "abc");
    const std::string missing = temp.File("missing.txt");
    const std::string broken = temp.Write("broken.dat", std::string("MKZ\0\x05\0\0\0", 8));

    struct Case {
        const char* name;
        std::function<void()> action;
        std::string lines;
    };
    const Case cases[] = {
        {"load",
         [&] {
             KS_FileBuffer b;
             KS_Pack::GetInstance()->LoadFile(&b, present.c_str());
         },
         "[ks::file::KS_Pack::LoadFile] # Read From Success! - " + present + "\n"},
        {"load failure",
         [&] {
             KS_FileBuffer b;
             KS_Pack::GetInstance()->LoadFile(&b, missing.c_str());
         },
         "[ks::file::KS_Pack::LoadFile] #   Read From File Failed. (" + missing + ")\n"},
        {"partial failure",
         [&] {
             KS_FileBuffer b;
             // The requested range does not fit in the three-byte file, so the partial read fails
             // and logs the path.
             KS_Pack::GetInstance()->LoadFilePartial(&b, 2, 5, present.c_str());
         },
         "[ks::file::KS_Pack::LoadFilePartial] #   Read Partial From File Failed. (" + present +
             ")\n"},
        {"line past the end",
         [&] {
             ks::file::KS_FileReader* r = ks::file::KS_FileReaderManager::GetInstance()->New();
             r->Create(present.c_str());
             std::string line;
             // The first call takes the whole "abc" line; the second is already at the end and
             // logs the IsEnd() message with the path.
             r->ReadText(line);
             r->ReadText(line);
             ks::file::KS_FileReaderManager::GetInstance()->Release(r);
         },
         "[ks::file::KS_Pack::LoadFile] # Read From Success! - " + present + "\n" +
             "[ks::file::KS_FileReader::ReadText] # IsEnd()  " + present + "\n"},
        {"read past the end",
         [&] {
             ks::file::KS_FileReader* r = ks::file::KS_FileReaderManager::GetInstance()->New();
             r->Create(present.c_str());
             // Reading 3 bytes from position 1 of a 3-byte file overruns by one; the log gives the
             // numbers: 1 + 3 > 3.
             r->Seek(1);
             char out[8];
             r->Read(out, 3);
             ks::file::KS_FileReaderManager::GetInstance()->Release(r);
         },
         "[ks::file::KS_Pack::LoadFile] # Read From Success! - " + present + "\n" +
             "[ks::file::KS_FileReader::Read] #   " + present + "\n" +
             "[ks::file::KS_FileReader::Read] #   m_pos [1] + int(bufferSize) [3] > "
             "m_fileBuf.bufSize [3]\n"},
        {"malformed container",
         [&] {
             KS_FileBuffer b;
             KS_Pack::GetInstance()->LoadFile(&b, broken.c_str());
             // LoadFile succeeds because the bytes are on disk; only Decompress fails, and its
             // reason names the 8 bytes it was given.
             b.Decompress();
         },
         "[ks::file::KS_Pack::LoadFile] # Read From Success! - " + broken + "\n" +
             "[ks::file::KS_FileBuffer::Decompress] # MKZ Decompress Failed. corrupt or truncated "
             "stream (8 bytes)\n"},
    };
    // Each case gets its own capture window, so one case's lines never show up in another's
    // result.
    for (const Case& c : cases)
        EXPECT_EQ(capture.Run(c.action), c.lines) << c.name;
}

}  // namespace
