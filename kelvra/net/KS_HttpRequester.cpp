// One request: configuring its transfer, performing it, its callbacks and its completion.
#include "net/KS_HttpRequester.h"

#include <windows.h>
#include <mmsystem.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "file/KS_BufferedFileWriter.h"
#include "file/KS_FileSystem.h"
#include "file/KS_Json.h"
#include "file/KS_Pack.h"
#include "file/KS_PackSystem.h"
#include "net/HttpUrl.h"
#include "net/KI_HttpCompleteEventHandler.h"
#include "net/KS_HttpClientManager.h"
#include "net/KS_HttpHeader.h"
#include "net/KS_HttpRequesterManager.h"
#include "net/KS_HttpShare.h"
#include "net/KS_PatchList.h"

namespace ks::net {

using ks::base::K_Lock;
using ks::base::K_MemoryManager;
using ks::base::Logger;
using ks::file::KS_BufferedFileWriter;
using ks::file::KS_Json;

namespace {

// CURLOPT_ERRORBUFFER needs a buffer of at least CURL_ERROR_SIZE bytes; it is allocated once in
// ConfigureCURL and kept across transfers.
constexpr int32_t kErrorBufferSize = CURL_ERROR_SIZE;  // 256
// Bytes of the staging block that Create hands to the buffered file writer.
constexpr int32_t kStagingSize = 20480;
// The longest wait for the socket, as curl_easy_perform's; the transfer's timers shorten it.
constexpr int kPollMs = 1000;

// m_Kind holds a copy of one of these and is compared with them as text, so IsFileKind, Perform
// and OnComplete all see the kind that Request chose.
const char kRequestGET[] = "RequestGET";
const char kRequestPOST[] = "RequestPOST";
const char kDownload[] = "Download";
const char kDownloadZipped[] = "DownloadZipped";
const char kDownloadBinary[] = "DownloadBinary";

// Feeds only the byte counts and the rate; the inactivity limit uses SteadyMs. timeGetTime is a
// 32-bit millisecond count that wraps after about 49.7 days.
uint64_t NowMs() { return timeGetTime(); }

// Lets the const char* overloads treat a null url or api as empty text instead of building a
// string_view from null.
std::string_view TextOf(const char* text) { return text ? text : ""; }

// Milliseconds on the steady clock. Only the difference of two readings is used, for the
// inactivity limit.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Same scheme as KS_HttpHeader::New: a raw block from K_MemoryManager, then placement new. With no
// manager or no block the result is null and no constructor runs.
template <class T, class... Args>
T* NewInMemory(Args&&... args)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(T)) : nullptr;
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Takes the pointer by reference and nulls it afterwards, so a second call on the same member does
// nothing.
template <class T>
void DeleteInMemory(T*& object)
{
    if (!object)
        return;
    object->~T();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(object);
    object = nullptr;
}

// Text for the refusal logs; "?" covers any value outside the four states.
const char* StateName(HttpRequesterState state)
{
    switch (state) {
    case HttpRequesterState::Idle:
        return "idle";
    case HttpRequesterState::Queued:
        return "queued";
    case HttpRequesterState::Performing:
        return "performing";
    case HttpRequesterState::Completing:
        return "completing";
    }
    return "?";
}

// Adds the PEM list's certificates to the store of the TLS context libcurl prepared.
CURLcode SslContextCallback(CURL*, void* context, void* list)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    // The list is walked until a null entry, and a null list adds nothing. Each entry is read from
    // a memory BIO (length -1 means up to its NUL) as one certificate. An entry that fails is
    // skipped, so the handshake goes ahead with whatever was added.
    for (KSS_PemList pem = static_cast<KSS_PemList>(list); pem && *pem; ++pem) {
        BIO* bio = BIO_new_mem_buf(*pem, -1);
        if (!bio)
            continue;
        X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (!certificate) {
            printf("PEM_read_bio_X509 failed...\n");
            // Left on the queue, the error would be taken for one of the handshake.
            ERR_clear_error();
            BIO_free(bio);
            continue;
        }
        if (!X509_STORE_add_cert(store, certificate)) {
            printf("error adding certificate\n");
            ERR_clear_error();
        }
        X509_free(certificate);
        BIO_free(bio);
    }
    // Always CURLE_OK: an unreadable entry never stops the connection, and peer verification
    // decides the outcome.
    return CURLE_OK;
}

}  // namespace

// libcurl's write callback; user is the requester given with CURLOPT_WRITEDATA. GET, POST and
// DownloadZipped append to m_Body. Download and DownloadBinary write to the temp file and keep a
// running CRC32, a byte count and a rate. Returning anything other than n makes libcurl end the
// transfer with a write error.
size_t HttpWriteCallback(char* data, size_t size, size_t count, void* user)
{
    KS_HttpRequester* requester = static_cast<KS_HttpRequester*>(user);
    // libcurl always passes size 1, so n is the chunk length.
    const size_t n = size * count;
    if (!requester->IsFileKind()) {
        requester->m_Body.append(data, n);
    } else if (requester->m_TempFile.IsOpen()) {
        if (n > 0) {
            // A short write would leave a damaged file that a 200 then puts in place.
            if (!requester->m_TempFile.Write(data, n))
                return 0;
            requester->m_WrittenCrc = static_cast<uint32_t>(
                crc32(requester->m_WrittenCrc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n)));
            const uint64_t now = NowMs();
            requester->m_LastMs = now;
            requester->m_Received += n;
            // With no elapsed milliseconds the division would be by zero, so the previous rate
            // stays. Example: 500000 bytes after 2000 ms gives 250000 bytes per second.
            if (requester->m_StartMs < now) {
                const uint64_t bps = requester->m_Received * 1000 / (now - requester->m_StartMs);
                // Clamped so a large count over a short span cannot wrap the int32 rate.
                requester->m_BPS = static_cast<int32_t>(
                    bps > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : bps);
            }
        }
    }
    // The handler sees every chunk of every kind, including chunks that went to neither the body
    // nor the file.
    if (requester->m_Handler)
        requester->m_Handler->OnReceive(requester, data, n);
    // Also returned when the temp file is not open: those bytes are dropped but the transfer goes
    // on.
    return n;
}

// The time-out is inactivity: it runs from the last byte received (or sent), so a slow but
// steady transfer never hits it, and a transfer that stalls fails after TimeOut seconds.
int HttpProgressCallback(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    KS_HttpRequester* requester = static_cast<KS_HttpRequester*>(user);
    // A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK, which Perform reports as
    // a time-out.
    if (requester->m_DisConnect.load() || KS_HttpClientManager::IsAborting())
        return 1;
    const int64_t now = SteadyMs();
    // Within one transfer the counters only grow, so any increase counts as activity and restarts
    // the idle clock. Example: with TimeOut 30, m_TimeOutMs is 30000. If dlnow stays at 4096 from
    // 10000 ms to 40000 ms, the gap reaches 30000 and the transfer ends.
    if (uint64_t(dlnow) > requester->m_LastDlNow || uint64_t(ulnow) > requester->m_LastUlNow) {
        requester->m_LastDlNow = std::max<uint64_t>(requester->m_LastDlNow, uint64_t(dlnow));
        requester->m_LastUlNow = std::max<uint64_t>(requester->m_LastUlNow, uint64_t(ulnow));
        requester->m_LastActivityMs = now;
        return 0;
    }
    if (requester->m_TimeOutMs > 0 && now - requester->m_LastActivityMs >= requester->m_TimeOutMs) {
        // Tells Perform that this abort came from the inactivity limit.
        requester->m_TimedOut = true;
        return 1;
    }
    return 0;
}

// Starts idle, with nothing allocated. Create must run before any request, because Request refuses
// a requester without a header list.
KS_HttpRequester::KS_HttpRequester()
    : m_Json(nullptr),
      m_ParseAlways(true),
      m_Header(nullptr),
      m_Status(0),
      m_Success(false),
      m_StartMs(0),
      m_LastMs(0),
      m_Received(0),
      m_BPS(0),
      m_Handler(nullptr),
      m_Curl(nullptr),
      m_ErrorBuffer(nullptr),
      m_LastDlNow(0),
      m_TransferHeaders(nullptr),
      m_fileWriter(nullptr),
      m_WrittenCrc(0),
      m_State(HttpRequesterState::Idle),
      m_DisConnect(false),
      m_Multi(nullptr),
      m_TimedOut(false),
      m_TimeOutMs(0),
      m_LastActivityMs(0),
      m_LastUlNow(0),
      m_PemList(nullptr),
      m_HandleGeneration(0)
{
}

KS_HttpRequester::~KS_HttpRequester() { Release(); }

void KS_HttpRequester::Reset() { Release(); }

void KS_HttpRequester::Release()
{
    // The member is nulled before the handler is released, so anything reached from
    // handler->Release finds no handler to release a second time.
    if (KI_HttpCompleteEventHandler* handler = m_Handler) {
        m_Handler = nullptr;
        handler->Release();
    }
    FreeTransfer();
    FreeResources();
    // The error buffer outlives Init and Create so that ConfigureCURL can reuse it; it is freed
    // only here.
    if (m_ErrorBuffer) {
        if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
            memory->Free(m_ErrorBuffer);
        m_ErrorBuffer = nullptr;
    }
    // Clearing both lets a pooled requester be configured again.
    m_DisConnect.store(false);
    m_State.store(HttpRequesterState::Idle);
}

// Plain C text of the body: it stops at the first NUL byte, where GetBody does not.
const char* KS_HttpRequester::GetReceived() { return m_Body.c_str(); }

void KS_HttpRequester::FreeTransfer()
{
    if (m_Curl) {
        // The easy handle goes back to KS_HttpShare's cache with the generation it was taken
        // under, rather than being cleaned up. This runs before every new handle is taken and
        // after every Perform, so at most one handle is held.
        KS_HttpShare::ReturnHandle(m_Curl, m_HandleGeneration);
        m_Curl = nullptr;
    }
    if (m_TransferHeaders) {
        // The header slist belongs to this requester and must live as long as the handle that
        // points to it; both go together here.
        curl_slist_free_all(m_TransferHeaders);
        m_TransferHeaders = nullptr;
    }
}

void KS_HttpRequester::FreeResources()
{
    // DeleteInMemory nulls m_Json and m_fileWriter itself. m_Header is nulled by hand because
    // Delete takes its pointer by value.
    DeleteInMemory(m_Json);
    KS_HttpHeader::Delete(m_Header);
    m_Header = nullptr;
    m_TempFile.Close();
    if (m_fileWriter) {
        // The writer's file is closed before the writer object is destroyed.
        m_fileWriter->DirectFileClose();
        DeleteInMemory(m_fileWriter);
    }
}

void KS_HttpRequester::Init()
{
    if (!IsIdle()) {
        Logger::Report(nullptr, "KS_HttpRequester::Init", "# KS_HttpRequester::Init Refused. The requester is %s.",
                       StateName(GetState()));
        return;
    }
    // Whatever an earlier request left is freed, never just forgotten.
    FreeTransfer();
    // The header list and JSON are freed as well, so Request would refuse until Create runs again.
    FreeResources();
    m_RequestName.clear();
    m_DownloadPath.clear();
    m_ContentType.clear();
    m_Body.clear();
    m_Kind.clear();
    m_TempPath.clear();
    m_ParseAlways = true;
    m_Status = 0;
    m_Success = false;
    m_Received = 0;
    m_BPS = 0;
    m_LastDlNow = 0;
    m_LastUlNow = 0;
    // Both clocks start now, so the rate reads 0 until bytes arrive.
    m_StartMs = m_LastMs = NowMs();
    m_DisConnect.store(false);
}

bool KS_HttpRequester::Create()
{
    if (!IsIdle()) {
        Logger::Report(nullptr, "KS_HttpRequester::Create",
                       "# KS_HttpRequester::Create Refused. The requester is %s.", StateName(GetState()));
        return false;
    }
    // A second Create frees the first one's objects instead of losing them.
    FreeResources();
    m_Json = NewInMemory<KS_Json>();
    m_Header = KS_HttpHeader::New();
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    // Without a manager or a block, the writer is built with a null buffer and size 0.
    uint8_t* staging = memory ? memory->Alloc(kStagingSize) : nullptr;
    m_fileWriter = NewInMemory<KS_BufferedFileWriter>(staging, staging ? kStagingSize : 0);
    // When the writer itself could not be made, nothing owns the staging block, so it is freed
    // here.
    if (!m_fileWriter && staging)
        memory->Free(staging);
    // All three or none: whatever was made is undone through FreeResources, which leaves m_Header
    // null so that Request refuses.
    if (!m_Json || !m_Header || !m_fileWriter) {
        Logger::Report(nullptr, "KS_HttpRequester::Create", "# KS_HttpRequester::Create Failed. Out of memory.");
        FreeResources();
        return false;
    }
    return true;
}

bool KS_HttpRequester::AddRequestHeader(const char* name, const char* value)
{
    // A null name or value fails before any check, with nothing appended.
    return name && value && AddRequestHeader(std::string_view(name), std::string_view(value));
}

bool KS_HttpRequester::AddRequestHeader(std::string_view name, std::string_view value)
{
    // A line break in either part would start a further header line in the request, and a NUL
    // would cut the line where curl_slist_append reads it as C text.
    if (HoldsLineBreakOrNul(name) || HoldsLineBreakOrNul(value)) {
        Logger::Report(nullptr, "KS_HttpRequester::AddRequestHeader",
                       "# KS_HttpRequester::AddRequestHeader Refused. CR, LF or NUL in the header.");
        return false;
    }
    // Example: ("Accept", "application/json") gives "Accept: application/json".
    std::string line(name);
    line += ": ";
    line += value;
    return AppendHeaderLine(std::move(line));
}

bool KS_HttpRequester::AddRequestHeaderString(const char* line)
{
    return line && AddRequestHeaderString(std::string_view(line));
}

bool KS_HttpRequester::AddRequestHeaderString(std::string_view line)
{
    if (HoldsLineBreakOrNul(line)) {
        Logger::Report(nullptr, "KS_HttpRequester::AddRequestHeaderString",
                       "# KS_HttpRequester::AddRequestHeaderString Refused. CR, LF or NUL in the header.");
        return false;
    }
    return AppendHeaderLine(std::string(line));
}

bool KS_HttpRequester::AppendHeaderLine(std::string line)
{
    // Builds a list when none exists, but Create frees and replaces the list, so lines meant for a
    // request go in after Create. ConfigureCURL copies the lines into the transfer, so lines added
    // after Request do not reach it.
    if (!m_Header)
        m_Header = KS_HttpHeader::New();
    if (!m_Header)
        return false;
    m_Header->m_Lines.push_back(std::move(line));
    return true;
}

void KS_HttpRequester::SetCompleteEventHandler(KI_HttpCompleteEventHandler* handler)
{
    if (!IsIdle()) {
        Logger::Report(nullptr, "KS_HttpRequester::SetCompleteEventHandler",
                       "# KS_HttpRequester::SetCompleteEventHandler Refused. The requester is %s.",
                       StateName(GetState()));
        return;
    }
    // Setting the same handler again must not release the one that is being kept.
    if (m_Handler == handler)
        return;
    // The requester holds the handler it stores as given and releases it when replaced or in
    // Release.
    if (m_Handler)
        m_Handler->Release();
    m_Handler = handler;
}

bool KS_HttpRequester::RequestGET(const char* url, const char* api)
{
    // Each const char* entry maps null to empty text through TextOf. All five kinds end in Request
    // and differ only in the kind and whether a body or a file is passed.
    return RequestGET(TextOf(url), TextOf(api));
}

bool KS_HttpRequester::RequestGET(std::string_view url, std::string_view api)
{
    return Request(kRequestGET, url, api, nullptr, nullptr);
}

bool KS_HttpRequester::RequestPOST(const char* url, const char* api, const char* body)
{
    return RequestPOST(TextOf(url), TextOf(api), body);
}

bool KS_HttpRequester::RequestPOST(std::string_view url, std::string_view api, const char* body)
{
    return Request(kRequestPOST, url, api, body, nullptr);
}

bool KS_HttpRequester::Download(const char* file, const char* url, const char* api)
{
    return Download(file, TextOf(url), TextOf(api));
}

bool KS_HttpRequester::Download(const char* file, std::string_view url, std::string_view api)
{
    return Request(kDownload, url, api, nullptr, file);
}

bool KS_HttpRequester::DownloadZipped(const char* file, const char* url, const char* api)
{
    return DownloadZipped(file, TextOf(url), TextOf(api));
}

bool KS_HttpRequester::DownloadZipped(const char* file, std::string_view url, std::string_view api)
{
    // The file name is recorded as the download path only: DownloadZipped is not a file kind, so
    // the write callback keeps the body in m_Body.
    return Request(kDownloadZipped, url, api, nullptr, file);
}

bool KS_HttpRequester::DownloadBinary(const char* file, const char* url, const char* api)
{
    return DownloadBinary(file, TextOf(url), TextOf(api));
}

bool KS_HttpRequester::DownloadBinary(const char* file, std::string_view url, std::string_view api)
{
    return Request(kDownloadBinary, url, api, nullptr, file);
}

bool KS_HttpRequester::Request(const char* kind, std::string_view url, std::string_view api, const char* body,
                               const char* file)
{
    static const char kFunction[] = "KS_HttpRequester::Request";
    // Each refusal returns before anything changes, so a failed call leaves the requester idle.
    if (!IsIdle()) {
        // A second request would hand one requester to two threads.
        Logger::Report(nullptr, kFunction, "# KS_HttpRequester %s Refused. The requester is %s.", kind,
                       StateName(GetState()));
        return false;
    }
    if (!m_Header) {
        Logger::Report(nullptr, kFunction, "# KS_HttpRequester %s Failed. Create was not called.", kind);
        return false;
    }
    if (HoldsLineBreakOrNul(url) || HoldsLineBreakOrNul(api)) {
        Logger::Report(nullptr, kFunction, "# KS_HttpRequester %s Refused. CR, LF or NUL in the URL.", kind);
        return false;
    }
    // Set before the file check because IsFileKind reads it.
    m_Kind = kind;
    // Only Download and DownloadBinary need a name; requests and DownloadZipped may pass null.
    if (IsFileKind() && (!file || !*file)) {
        // Without a name the temp file would be "_tmp" or "1" in the current folder.
        Logger::Report(nullptr, kFunction, "# KS_HttpRequester %s Failed. No file name.", kind);
        return false;
    }
    // Copied into strings because a string_view need not end in NUL. The temporaries live until
    // the whole expression ends, which is after ConfigureCURL returns.
    if (!ConfigureCURL(std::string(url).c_str(), std::string(api).c_str(), body, file))
        return false;
    // When queueing fails, the configured handle stays until the next ConfigureCURL or Release
    // frees it.
    return KS_HttpClientManager::QueueRequester(this);
}

// Only these two kinds write to the temp file and go through PlaceDownload.
bool KS_HttpRequester::IsFileKind() const { return m_Kind == kDownload || m_Kind == kDownloadBinary; }

bool KS_HttpRequester::ConfigureCURL(const char* url, const char* api, const char* body, const char* file)
{
    static const char kFunction[] = "KS_HttpRequester::ConfigureCURL";
    if (!IsIdle()) {
        Logger::Report(nullptr, kFunction, "# KS_HttpRequester::ConfigureCURL Refused. The requester is %s.",
                       StateName(GetState()));
        return false;
    }
    m_Success = false;
    m_StartMs = m_LastMs = NowMs();
    m_Received = 0;
    m_BPS = 0;
    if (file) {
        m_DownloadPath = file;
        // Example: "data/a.pck" gives "data/a.pck_tmp"; OpenTempFile may choose another name and
        // overwrite this. An empty name leaves the temp path empty.
        m_TempPath = *file ? m_DownloadPath + "_tmp" : std::string();
    } else {
        m_DownloadPath.clear();
    }
    m_LastDlNow = 0;
    m_LastUlNow = 0;
    m_Body.clear();
    m_DisConnect.store(false);

    std::string target;
    bool https = false;
    // Joins url and api into target and reports whether it is https, which sets the allowed
    // redirect protocols below. A failure here leaves no handle taken.
    if (!HTTP_JoinUrl(target, https, url, api)) {
        Logger::Report(nullptr, kFunction, "# KS_HttpRequester URL too short : %s", url ? url : "(null)");
        return false;
    }
    // A transfer configured before but never performed (its queueing failed) goes first.
    FreeTransfer();
    // Comes from KS_HttpShare's cache together with its generation, which FreeTransfer hands back
    // with the handle.
    m_Curl = KS_HttpShare::TakeHandle(m_HandleGeneration);
    if (!m_Curl) {
        Logger::Report(nullptr, kFunction, "# KS_HttpRequester curl_easy_init Failed.");
        return false;
    }
    // Allocated once; when allocation fails, the transfer runs without error text.
    if (!m_ErrorBuffer) {
        K_MemoryManager* memory = K_MemoryManager::GetInstance();
        m_ErrorBuffer = memory ? reinterpret_cast<char*>(memory->Alloc(kErrorBufferSize)) : nullptr;
    }
    // Cleared so that a message left by an earlier transfer is not read as this transfer's.
    if (m_ErrorBuffer)
        std::memset(m_ErrorBuffer, 0, kErrorBufferSize);

    // Held by value for this call only. libcurl copies the string options set below, so nothing
    // points into this copy after return; m_PemList keeps the list pointer itself.
    const HttpCurlOption option = HTTP_Get_Curl_Option_Copy();
    // Example: TimeOut 30 gives 30000 ms. Zero or a negative value gives 0, which means no
    // inactivity limit.
    m_TimeOutMs = option.TimeOut > 0 ? int64_t(option.TimeOut) * 1000 : 0;
    m_PemList = option.PEM;

    CURL* curl = m_Curl;
    if (m_ErrorBuffer)
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_ErrorBuffer);
    // No CURLOPT_TIMEOUT: the progress callback measures inactivity instead.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(option.ConnectTimeOut));
    // An empty proxy text makes libcurl use no proxy, including any set in the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, option.Proxy.c_str());
    // "" asks for every encoding libcurl decodes.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, option.Encoding.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    if (body) {
        // The size is set first so that COPYPOSTFIELDS copies exactly strlen bytes, and the
        // caller's text need not outlive this call. An empty body gives size 0: a POST with
        // nothing in it.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(std::strlen(body)));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body);
    }
    // Both callbacks cast this pointer back, so the requester must stay alive while the transfer
    // runs.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HttpWriteCallback);
    // A null value makes libcurl send no User-Agent header.
    curl_easy_setopt(curl, CURLOPT_USERAGENT, option.UserAgent.empty() ? nullptr : option.UserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Up to two redirects are followed; a third ends the transfer with a too-many-redirects error.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(kMaxRedirects));
    // Keeps libcurl from using signals, which transfers on worker threads cannot rely on.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https request never continues in the clear.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    if (m_Header) {
        for (const std::string& line : m_Header->m_Lines) {
            // A failed append keeps the list built so far and drops only that line.
            if (curl_slist* list = curl_slist_append(m_TransferHeaders, line.c_str()))
                m_TransferHeaders = list;
        }
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_TransferHeaders);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, HttpProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Without this the xferinfo callback never runs, and with it the inactivity limit and
    // DisConnect during curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // Every transfer checks certificate and host, downloads and plain http ones included: a
    // redirect may lead a plain request to https.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the host name to match the certificate.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
    // When this libcurl's TLS backend rejects the option, the failure is logged and the PEM list
    // is not added.
    if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, SslContextCallback) != CURLE_OK)
        Logger::Report(nullptr, kFunction, "# This curl doesn't support CURLOPT_SSL_CTX_FUNCTION option");
    // The cast only fits the void* option; SslContextCallback only reads the entries.
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<char**>(m_PemList));
    // libcurl would keep the certificate store of a handle's first connection (the list's
    // certificates included) for its later ones, whatever list they trust.
    curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    return true;
}

bool KS_HttpRequester::OpenTempFile()
{
    // Closed first so that a handle from an earlier attempt is not held open.
    m_TempFile.Close();
    // A temp file left by an earlier download is emptied and used again.
    if (!m_TempFile.OpenBeside(m_DownloadPath, true, kTempNames))
        return false;
    // OpenBeside may choose a name other than the first candidate, so the path is taken from the
    // file; the later delete and the log then name the real file.
    m_TempPath = m_TempFile.GetPath();
    return true;
}

bool KS_HttpRequester::Perform()
{
    static const char kFunction[] = "KS_HttpRequester::Perform";
    // Cleared so that an earlier transfer's time-out is not reported for this one.
    m_TimedOut = false;
    if (!m_Curl) {
        Logger::Report(nullptr, kFunction, "# KS_HttpRequester Perform without a configured transfer");
        return false;
    }
    const bool toFile = IsFileKind();
    if (toFile) {
        if (!m_fileWriter) {
            Logger::Report(nullptr, kFunction, "# KS_HttpRequester m_fileWriter is NULL");
            // Status 0 marks that no HTTP exchange took place. The handle goes back because it
            // will never run.
            m_Status = 0;
            FreeTransfer();
            return false;
        }
        if (!OpenTempFile()) {
            Logger::Report(nullptr, kFunction, "# KS_HttpRequester m_fileWriter Create Error");
            m_Status = 0;
            FreeTransfer();
            return false;
        }
        // crc32 with Z_NULL returns zlib's starting value; each write then folds its bytes in.
        m_WrittenCrc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    }

    // A share is attached only when one exists for this thread and list; without one the handle
    // works on its own.
    if (CURLSH* share = KS_HttpShare::ForThisThread(m_PemList))
        curl_easy_setopt(m_Curl, CURLOPT_SHARE, share);
    // Inactivity counts from the start of the transfer, not from the time it was queued.
    m_LastActivityMs = SteadyMs();
    CURLcode result = RunTransfer();

    long status = 0;
    // Stays 0 when no response arrived.
    curl_easy_getinfo(m_Curl, CURLINFO_RESPONSE_CODE, &status);
    m_Status = static_cast<int32_t>(status);
    char* type = nullptr;
    curl_easy_getinfo(m_Curl, CURLINFO_CONTENT_TYPE, &type);
    // The content-type text belongs to the handle, so it is copied before FreeTransfer gives the
    // handle back.
    m_ContentType = type ? type : "";
    // The handle goes back now whatever the outcome: it holds nothing a script reads.
    FreeTransfer();

    // Time-out, DisConnect and manager abort all surface as CURLE_OPERATION_TIMEDOUT, including
    // the abort that RunTransfer sets itself. An abort with none of these flags is left as it is.
    if (result == CURLE_ABORTED_BY_CALLBACK && (m_TimedOut || m_DisConnect.load() || KS_HttpClientManager::IsAborting()))
        result = CURLE_OPERATION_TIMEDOUT;
    if (result != CURLE_OK) {
        if (toFile)
            m_TempFile.Close();
        // m_Success stays false, as ConfigureCURL set it.
        Logger::Report(nullptr, kFunction, "##   CURL Error: %s", curl_easy_strerror(result));
        return false;
    }

    if (!toFile) {
        // Any status counts: a 404 answer to a GET ends with success true, and the status tells
        // what happened. DownloadZipped keeps its body but leaves success false.
        if (m_Kind != kDownloadZipped)
            m_Success = true;
        return true;
    }
    // A non-200 download keeps the old file and deletes the temp. It reports a finished transfer
    // (true, success true) whose status the caller must check.
    if (m_Status != 200) {
        m_TempFile.Close();
        ks::file::KS_FileSystem::Delete(m_TempPath);
        m_Success = true;
        Logger::Report(nullptr, kFunction, " DownloadBinary Error : %d", m_Status);
        return true;
    }
    return PlaceDownload();
}

// Through the thread's multi handle rather than curl_easy_perform, whose wait for the socket looks
// at the progress callback (and so at DisConnect) only once a second: DisConnect wakes this wait.
CURLcode KS_HttpRequester::RunTransfer()
{
    CURLM* multi = KS_HttpShare::MultiForThisThread();
    // With no multi handle, or when adding fails, curl_easy_perform runs instead. DisConnect then
    // takes effect only at the next progress callback.
    if (!multi || curl_multi_add_handle(multi, m_Curl) != CURLM_OK)
        return curl_easy_perform(m_Curl);
    {
        // Set under the lock so that DisConnect, on another thread, never wakes a multi this
        // transfer has left.
        K_Lock::Scope hold(m_WakeLock);
        m_Multi = multi;
    }
    CURLcode result = CURLE_OK;
    for (;;) {
        // As the progress callback would end it.
        if (m_DisConnect.load() || KS_HttpClientManager::IsAborting()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        CURLMcode code = curl_multi_perform(multi, &running);
        bool done = false;
        int left = 0;
        // Every pending message is drained; only a DONE for this handle ends the loop.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_Curl) {
                result = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        if (code == CURLM_OK && running > 0)
            code = curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        // No transfers running without a DONE message, or a multi error, ends the loop. Out of
        // memory maps to CURLE_OUT_OF_MEMORY and every other case to CURLE_BAD_FUNCTION_ARGUMENT.
        if (code != CURLM_OK || running == 0) {
            result = code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
            break;
        }
    }
    {
        K_Lock::Scope hold(m_WakeLock);
        // Cleared before removal, so a DisConnect arriving late no longer wakes this multi.
        m_Multi = nullptr;
    }
    // After removal the handle can be read with curl_easy_getinfo and returned by FreeTransfer.
    curl_multi_remove_handle(multi, m_Curl);
    return result;
}

// After a 200: the temp file replaces the download path in one step, so the old file stays
// whenever that fails; a downloaded pack is registered again.
bool KS_HttpRequester::PlaceDownload()
{
    static const char kFunction[] = "KS_HttpRequester::Perform";
    // A file the patch list announced must arrive exactly as listed, or it replaces nothing:
    // the old file stays, the temp goes, and the script sees a failed transfer (200, false).
    // Every byte went through WriteFile unbuffered, and was counted on the way.
    if (!ks::file::KS_PatchList::Verify_Download(m_DownloadPath.c_str(), m_Received, m_WrittenCrc)) {
        m_TempFile.Close();
        ks::file::KS_FileSystem::Delete(m_TempPath);
        // Perform then returns false, with the status still 200.
        m_Success = false;
        return false;
    }
    m_Success = true;
    ks::file::KS_Pack* pack = ks::file::KS_Pack::GetInstance();
    // With no pack instance the download counts as not placed.
    const bool placed = pack && pack->ReplaceFile(m_TempFile, m_DownloadPath.c_str());
    if (!placed) {
        // Nothing of the download stays beside a target it could not replace.
        m_TempFile.Discard();
        // The status is set to 0 so that it no longer reads 200 for a file that was not saved;
        // m_Success stays true.
        m_Status = 0;
        Logger::Report(nullptr, kFunction, " DownloadBinary File Save Error");
        return false;
    }
    m_TempFile.Close();
    std::string extension;
    ks::file::KS_FileSystem::GetExtension(extension, m_DownloadPath);
    // Example: "data/ui.pck" gives the prefix "data/ui/", under which the pack is reloaded.
    if (extension == "pck") {
        const std::string prefix = m_DownloadPath.substr(0, m_DownloadPath.rfind('.')) + "/";
        if (ks::file::KS_PackSystem* packs = ks::file::KS_PackSystem::GetInstance())
            packs->ReloadPackByPath(m_DownloadPath.c_str(), prefix.c_str());
    }
    Logger::Report(nullptr, kFunction, " DownloadBinary %s -> %s", m_TempPath.c_str(), m_DownloadPath.c_str());
    return true;
}

void KS_HttpRequester::DisConnect()
{
    // Only an idle requester without a handle is skipped. A configured one whose queueing failed
    // still gets the flag.
    if (IsIdle() && !m_Curl)
        return;
    // Set before the wake, so the woken loop sees it. The progress callback also reads it, which
    // covers curl_easy_perform.
    m_DisConnect.store(true);
    {
        K_Lock::Scope hold(m_WakeLock);
        // Under the lock, so RunTransfer cannot clear m_Multi and remove the handle in between.
        if (m_Multi)
            curl_multi_wakeup(m_Multi);
    }
    Logger::Report(nullptr, "KS_HttpRequester::DisConnect", "# KS_HttpRequester CURLOPT_TIMEOUT_MS  1 Disconnect");
}

void KS_HttpRequester::OnComplete()
{
    // Only 200 answers to GET and POST are parsed, and only while m_ParseAlways holds; Init sets
    // it true.
    if (m_Status == 200 && (m_Kind == kRequestGET || m_Kind == kRequestPOST)) {
        Logger::Report(nullptr, "KS_HttpRequester::OnComplete", "RECV: [%s]", m_Body.c_str());
        // Rebuilt when Init or a failed Create freed it.
        if (!m_Json)
            m_Json = NewInMemory<KS_Json>();
        if (m_Json && m_ParseAlways)
            m_Json->ParseText(m_Body.c_str(), ks::file::JsonEscapes::Decode);
    }
    if (m_Handler) {
        // Returns at once: the handler may give the requester back to its pool, so nothing here
        // may touch it afterwards.
        m_Handler->OnComplete(this);
        return;
    }
    // Without a handler nobody else would give it back.
    if (KS_HttpRequesterManager* pool = KS_HttpRequesterManager::GetInstance())
        pool->DelCompleted(this);
}

// ---- response JSON -------------------------------------------------------------------------

bool KS_HttpRequester::Json_IsExist(const char* key) { return m_Json && m_Json->IsExist(key); }

bool KS_HttpRequester::Json_IsExistValue(const char* key) { return m_Json && m_Json->IsExist(key); }

void KS_HttpRequester::Json_GotoTop()
{
    if (m_Json)
        m_Json->GotoTop();
}

void KS_HttpRequester::Json_GotoParent()
{
    if (m_Json)
        m_Json->GotoParent();
}

bool KS_HttpRequester::Json_GotoBranch(const char* name) { return m_Json && m_Json->GotoBranch(name); }

bool KS_HttpRequester::Json_GotoFirstBranch() { return m_Json && m_Json->GotoFirstBranch(); }

bool KS_HttpRequester::Json_GotoNextBranch() { return m_Json && m_Json->GotoNextBranch(); }

// Without JSON the result is empty text, never null.
const char* KS_HttpRequester::Json_GetCurrentBranchName() { return m_Json ? m_Json->GetCurrentBranchName() : ""; }

double KS_HttpRequester::Json_GetNumber(const char* key) { return m_Json ? m_Json->GetValue_double(key) : 0.0; }

float KS_HttpRequester::Json_GetFloat(const char* key) { return m_Json ? m_Json->Get_float(key) : 0.0f; }

const char* KS_HttpRequester::Json_GetString(const char* key) { return m_Json ? m_Json->Get_char(key) : ""; }

int32_t KS_HttpRequester::Json_GetInteger(const char* key) { return m_Json ? m_Json->Get_int(key) : 0; }

int64_t KS_HttpRequester::Json_GetInteger64(const char* key) { return m_Json ? m_Json->GetValue_int64(key) : 0; }

uint64_t KS_HttpRequester::Json_GetUnsignedInteger64(const char* key)
{
    // The bits are kept as they are: a stored -1 reads as 18446744073709551615.
    return static_cast<uint64_t>(Json_GetInteger64(key));
}

}  // namespace ks::net
