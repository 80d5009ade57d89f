// One HTTP request: its libcurl transfer, request headers, body or download file, and once it
// has run the status, content type, response body with its parsed JSON and byte counts.
// Configured on the caller's thread, performed on a worker of KS_HttpClientManager, completed
// on its response thread; the completion handler then returns it to KS_HttpRequesterManager.
#pragma once
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/K_Lock.h"
#include "base/K_Object.h"
#include "file/KS_TempFile.h"
#include "net/HttpCurlOption.h"

namespace ks::file {
class KS_BufferedFileWriter;
class KS_Json;
}  // namespace ks::file

namespace ks::net {

class KI_HttpCompleteEventHandler;
class KS_HttpHeader;
class KS_HttpRequester;

// Who holds a requester: its caller (idle), the request queue, a worker, or the response
// thread and then the completion handler.
enum class HttpRequesterState : int32_t { Idle, Queued, Performing, Completing };

class KS_HttpRequester : public ks::base::K_Object {
public:
    static constexpr int32_t kTempNames = 12;  // temp path, then temp path + "1" .. "11"
    static constexpr int32_t kMaxRedirects = 2;

    KS_HttpRequester();
    ~KS_HttpRequester() override;
    // The pool's reset hook: Release.
    void Reset() override;
    // Releases the handler (and forgets it) and frees the transfer, JSON, header list, file
    // holder and error buffer; the requester is idle again.
    virtual void Release();
    virtual const char* GetReceived();
    // The whole body, zero bytes included.
    const std::string& GetBody() const { return m_Body; }

    // Clears the request state. Refused (logged) unless idle. What the requester held is freed,
    // so Create must follow; the handler is kept.
    void Init();
    // Makes the response JSON, an empty header list and the download file holder. False
    // (logged) unless idle, or when memory runs out.
    bool Create();
    // Appends name + ": " + value, or the line as given. False, with nothing appended, for a
    // null text, and (logged) for a name, value or line holding CR, LF or NUL.
    bool AddRequestHeader(const char* name, const char* value);
    bool AddRequestHeader(std::string_view name, std::string_view value);
    bool AddRequestHeaderString(const char* line);
    bool AddRequestHeaderString(std::string_view line);
    // Releases the previous handler and keeps this one (null allowed). Refused (logged) unless
    // idle: a worker may be calling the handler.
    void SetCompleteEventHandler(KI_HttpCompleteEventHandler* handler);
    KI_HttpCompleteEventHandler* GetCompleteEventHandler() const { return m_Handler; }

    // Configure, then queue on KS_HttpClientManager. False when the requester is not idle or
    // has no header list (no Create), when the URL or api holds CR, LF or NUL (logged: they
    // would reach the request line), when configuring fails (a URL shorter than 6 characters,
    // a download without a file name) or when the manager is not initialised; nothing is
    // queued then, and the caller gives the requester back with Del. A null url or api is
    // the empty text.
    bool RequestGET(const char* url, const char* api);
    bool RequestGET(std::string_view url, std::string_view api);
    // A null body sends a GET; an empty one a POST with an empty body.
    bool RequestPOST(const char* url, const char* api, const char* body);
    bool RequestPOST(std::string_view url, std::string_view api, const char* body);
    bool Download(const char* file, const char* url, const char* api);
    bool Download(const char* file, std::string_view url, std::string_view api);
    // The body stays in memory; no file is written and success stays false.
    bool DownloadZipped(const char* file, const char* url, const char* api);
    bool DownloadZipped(const char* file, std::string_view url, std::string_view api);
    bool DownloadBinary(const char* file, const char* url, const char* api);
    bool DownloadBinary(const char* file, std::string_view url, std::string_view api);
    // Ends a queued or running transfer with a time-out error at once.
    void DisConnect();

    int32_t GetHttpStatusCode() const { return m_Status; }
    bool IsSuccess() const { return m_Success; }
    int32_t Get_BPS() const { return m_BPS; }
    uint64_t Get_Receive_Size() const { return m_Received; }
    const char* GetName() const { return m_RequestName.c_str(); }
    const char* GetDownloadFileName() const { return m_DownloadPath.c_str(); }
    ks::file::KS_Json* GetJsonParserRef() const { return m_Json; }
    const char* GetContentType() const { return m_ContentType.c_str(); }
    const std::string& GetKind() const { return m_Kind; }
    const std::string& GetTempPath() const { return m_TempPath; }

    // Readers over the response JSON and its cursor; 0, false or empty text without one.
    bool Json_IsExist(const char* key);
    bool Json_IsExistValue(const char* key);
    void Json_GotoTop();
    void Json_GotoParent();
    bool Json_GotoBranch(const char* name);
    bool Json_GotoFirstBranch();
    bool Json_GotoNextBranch();
    const char* Json_GetCurrentBranchName();
    double Json_GetNumber(const char* key);
    float Json_GetFloat(const char* key);
    const char* Json_GetString(const char* key);
    int32_t Json_GetInteger(const char* key);
    int64_t Json_GetInteger64(const char* key);
    uint64_t Json_GetUnsignedInteger64(const char* key);

    // Caller's thread: the libcurl transfer for url (+ api), with body or download file.
    bool ConfigureCURL(const char* url, const char* api, const char* body, const char* file);
    // Worker: runs the transfer and stores the outcome; false when it failed or the download
    // could not be put in place.
    bool Perform();
    // Response thread: parses a 200 answer to a request, then hands the requester to its
    // handler (or, without one, back to its pool). Not touched again afterwards.
    void OnComplete();

    HttpRequesterState GetState() const { return m_State.load(); }
    void SetState(HttpRequesterState state) { m_State.store(state); }
    bool IsIdle() const { return GetState() == HttpRequesterState::Idle; }

private:
    friend size_t HttpWriteCallback(char* data, size_t size, size_t count, void* user);
    friend int HttpProgressCallback(void* user, curl_off_t dltotal, curl_off_t dlnow,
                                    curl_off_t ultotal, curl_off_t ulnow);

    bool Request(const char* kind, std::string_view url, std::string_view api, const char* body,
                 const char* file);
    bool AppendHeaderLine(std::string line);
    bool IsFileKind() const;
    bool OpenTempFile();
    CURLcode RunTransfer();
    bool PlaceDownload();
    void FreeTransfer();
    void FreeResources();

    std::string m_RequestName;
    std::string m_DownloadPath;
    ks::file::KS_Json* m_Json;
    bool m_ParseAlways;
    KS_HttpHeader* m_Header;
    int32_t m_Status;
    std::string m_ContentType;
    bool m_Success;
    std::string m_Body;
    uint64_t m_StartMs;
    uint64_t m_LastMs;
    uint64_t m_Received;
    int32_t m_BPS;
    KI_HttpCompleteEventHandler* m_Handler;
    CURL* m_Curl;
    std::string m_Kind;
    std::string m_TempPath;
    char* m_ErrorBuffer;
    uint64_t m_LastDlNow;
    curl_slist* m_TransferHeaders;
    ks::file::KS_BufferedFileWriter* m_fileWriter;
    // The download's temp file: written and then renamed over the download path through one
    // handle, so placing it needs no second open of the file.
    ks::file::KS_TempFile m_TempFile;
    // Of every byte written to the temp file: a comparison may list the path while it downloads.
    uint32_t m_WrittenCrc;

    std::atomic<HttpRequesterState> m_State;
    std::atomic<bool> m_DisConnect;  // read by the progress callback on the worker
    ks::base::K_Lock m_WakeLock;     // DisConnect wakes m_Multi only while the transfer runs in it
    CURLM* m_Multi;                  // the multi handle of the running transfer, else null
    bool m_TimedOut;                 // the inactivity limit ended the transfer
    int64_t m_TimeOutMs;             // inactivity limit of this transfer; 0 = none
    int64_t m_LastActivityMs;        // steady clock of the last byte received or sent
    uint64_t m_LastUlNow;
    KSS_PemList m_PemList;           // the certificates this transfer trusts
    uint32_t m_HandleGeneration;     // of the handle cache the transfer came from
};

}  // namespace ks::net
