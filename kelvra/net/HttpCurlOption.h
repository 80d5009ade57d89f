// The process-wide transfer settings that every request reads as it is configured, and the
// HTTP_* functions through which scripts read and write them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ks::net {

// A null-terminated array of PEM texts; the array and its texts belong to whoever set them.
typedef const char* const* KSS_PemList;

struct HttpCurlOption {
    int32_t TimeOut = 30;  // seconds without received bytes before a transfer fails; 0 = none
    int32_t ConnectTimeOut = 15;
    int32_t DelayTime = 50;  // read by scripts only
    KSS_PemList PEM = nullptr;  // null: the first request stores DefaultCaPemList here
    std::string UserAgent;      // empty: no User-Agent header
    std::string Proxy;          // empty: no proxy, and the proxy environment variables are ignored
    std::string Encoding = "gzip";
};

// Makes the record with its defaults when it does not exist.
void HTTP_Init_Curl_Option();
// Frees the record (HTTP_Get_* then read 0 or empty text).
void HTTP_Free_Curl_Option();
// A copy of the record, made first when missing, with a PEM list filled in (DefaultCaPemList
// when none was set): what one transfer is configured with.
HttpCurlOption HTTP_Get_Curl_Option_Copy();

// Each setter makes the record first when it is missing.
void HTTP_Set_SSL_PEM(KSS_PemList list);
KSS_PemList HTTP_Get_SSL_PEM();
void HTTP_Set_CurlTimeOut(int32_t seconds);
int32_t HTTP_Get_CurlTimeOut();
void HTTP_Set_CurlConnectTimeOut(int32_t seconds);
int32_t HTTP_Get_CurlConnectTimeOut();
void HTTP_Set_CurlProxy(const char* proxy);
const char* HTTP_Get_CurlProxy();
// The encoding and the user agent become header lines as given: a text holding CR, LF or NUL
// is refused (logged, false) and the setting kept. Null sets the empty text.
bool HTTP_Set_CurlEncoding(const char* encoding);
bool HTTP_Set_CurlEncoding(std::string_view encoding);
const char* HTTP_Get_CurlEncoding();
void HTTP_Set_DelayTime(uint32_t delay);
uint32_t HTTP_Get_DelayTime();
bool HTTP_Set_UserAgent(const char* agent);
bool HTTP_Set_UserAgent(std::string_view agent);
const char* HTTP_Get_UserAgent();

}  // namespace ks::net
