// Logger::ArchiveLog lives in the file layer: it needs readers and writers,
// which sit above base, so base declares it and this module defines it.
#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "file/KS_FileReaderManager.h"
#include "file/KS_FileSystem.h"
#include "file/KS_FileWriterManager.h"

#include <ctime>
#include <string>

namespace ks::base {

void Logger::ArchiveLog()
{
    using namespace ks::file;

    std::string dir;
    GetProgramDirectory(dir);
    const std::string logFolder = dir + "/Log";

    char stamp[64];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_s(&local, &now);
    strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S.txt", &local);
    const std::string source = dir + "/log_data.txt";
    const std::string target = logFolder + "/log-" + stamp;

    // A folder that cannot be made shows up as a failed write of the target.
    KS_FileSystem::MakeDirectory(logFolder);

    KS_FileReaderManager* readers = KS_FileReaderManager::GetInstance();
    KS_FileWriterManager* writers = KS_FileWriterManager::GetInstance();
    if (!readers || !writers)
        return;
    KS_FileReader* reader = readers->New();
    if (!reader)
        return;
    // Create reads through the pack front and inflates an MKZ log.
    if (reader->Create(source.c_str()) && reader->GetSize() <= uint32_t(INT32_MAX)) {
        if (KS_FileWriter* writer = writers->New()) {
            writer->Create(target.c_str());
            writer->Write(reader->GetBuffer(), int32_t(reader->GetSize()));
            writer->Set_Zip();
            {
                K_Lock::Scope hold(readers->m_PoolLock);
                readers->Release(reader);
                reader = nullptr;
            }
            K_Lock::Scope hold(writers->m_PoolLock);
            writers->Release(writer);
        }
    }
    if (reader) {
        K_Lock::Scope hold(readers->m_PoolLock);
        readers->Release(reader);
    }
}

} // namespace ks::base
