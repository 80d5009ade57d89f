// The transfer settings record and its accessors.
#include "net/HttpCurlOption.h"

#include <new>

#include "base/K_Lock.h"
#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "net/DefaultCaPemList.h"
#include "net/HttpUrl.h"

namespace ks::net {

using ks::base::K_Lock;
using ks::base::K_MemoryManager;
using ks::base::Logger;

namespace {

// Scripts set values on the main thread while the response thread configures the next
// request, and Release may free the record meanwhile: every access holds this lock.
K_Lock& OptionLock()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static K_Lock* lock = new K_Lock();  // never destroyed: threads may still read at exit
    return *lock;
}

// Null until the first MakeOption and again after HTTP_Free_Curl_Option; every read or write of it
// holds OptionLock.
HttpCurlOption* g_option = nullptr;

// Under the lock.
HttpCurlOption* MakeOption()
{
    // Placement new into K_MemoryManager memory; with no manager or a failed Alloc the record
    // stays null, and callers fall back on their own defaults.
    if (g_option)
        return g_option;
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(HttpCurlOption)) : nullptr;
    if (block)
        g_option = new (block) HttpCurlOption();
    return g_option;
}

// Makes the record first; when it cannot be made, the write is dropped without notice.
template <class Apply>
void Write(Apply apply)
{
    K_Lock::Scope hold(OptionLock());
    if (HttpCurlOption* option = MakeOption())
        apply(*option);
}

// Does not make the record: after HTTP_Free_Curl_Option a timeout reads as `missing` (0), not as
// the default 30.
template <class T, class Getter>
T Read(Getter read, T missing)
{
    K_Lock::Scope hold(OptionLock());
    return g_option ? read(*g_option) : missing;
}

bool WriteHeaderText(const char* function, std::string HttpCurlOption::*field, std::string_view text)
{
    // Checked before the lock is taken, so a refused text neither touches nor creates the record.
    if (HoldsLineBreakOrNul(text)) {
        Logger::Report(nullptr, function, "# %s Refused. CR, LF or NUL in the text.", function);
        return false;
    }
    Write([field, text](HttpCurlOption& o) { o.*field = std::string(text); });
    return true;
}

// Text getters hand out one static copy per getter, valid until its next call.
const char* ReadText(std::string& copy, std::string HttpCurlOption::*field)
{
    // Copying under the lock keeps the returned pointer out of the record itself, which
    // HTTP_Free_Curl_Option may destroy at any time.
    K_Lock::Scope hold(OptionLock());
    copy = g_option ? g_option->*field : std::string();
    return copy.c_str();
}

}  // namespace

void HTTP_Init_Curl_Option()
{
    K_Lock::Scope hold(OptionLock());
    MakeOption();
}

void HTTP_Free_Curl_Option()
{
    K_Lock::Scope hold(OptionLock());
    if (!g_option)
        return;
    // The explicit destructor call pairs with the placement new in MakeOption; the block then goes
    // back to the memory manager.
    g_option->~HttpCurlOption();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(g_option);
    g_option = nullptr;
}

// Returned by value, so a transfer keeps its settings even if scripts change them or the record is
// freed mid-transfer; only the PEM list is shared by pointer.
HttpCurlOption HTTP_Get_Curl_Option_Copy()
{
    K_Lock::Scope hold(OptionLock());
    HttpCurlOption* option = MakeOption();
    if (!option) {
        HttpCurlOption defaults;
        defaults.PEM = DefaultCaPemList;
        return defaults;
    }
    // Stored back so that later HTTP_Get_SSL_PEM calls report the list actually in use.
    if (!option->PEM)
        option->PEM = DefaultCaPemList;
    return *option;
}

void HTTP_Set_SSL_PEM(KSS_PemList list)
{
    Write([list](HttpCurlOption& o) { o.PEM = list; });
}

KSS_PemList HTTP_Get_SSL_PEM()
{
    // T is spelled out so the nullptr fallback converts to KSS_PemList instead of being deduced as
    // std::nullptr_t.
    return Read<KSS_PemList>([](HttpCurlOption& o) { return o.PEM; }, nullptr);
}

void HTTP_Set_CurlTimeOut(int32_t seconds)
{
    Write([seconds](HttpCurlOption& o) { o.TimeOut = seconds; });
}

int32_t HTTP_Get_CurlTimeOut()
{
    return Read<int32_t>([](HttpCurlOption& o) { return o.TimeOut; }, 0);
}

void HTTP_Set_CurlConnectTimeOut(int32_t seconds)
{
    Write([seconds](HttpCurlOption& o) { o.ConnectTimeOut = seconds; });
}

int32_t HTTP_Get_CurlConnectTimeOut()
{
    return Read<int32_t>([](HttpCurlOption& o) { return o.ConnectTimeOut; }, 0);
}

void HTTP_Set_CurlProxy(const char* proxy)
{
    Write([proxy](HttpCurlOption& o) { o.Proxy = proxy ? proxy : ""; });
}

const char* HTTP_Get_CurlProxy()
{
    static std::string copy;
    return ReadText(copy, &HttpCurlOption::Proxy);
}

bool HTTP_Set_CurlEncoding(const char* encoding)
{
    // Null becomes an empty view because a string_view cannot be built from a null pointer; the
    // empty text then passes the check and is stored.
    return HTTP_Set_CurlEncoding(std::string_view(encoding ? encoding : ""));
}

bool HTTP_Set_CurlEncoding(std::string_view encoding)
{
    return WriteHeaderText("HTTP_Set_CurlEncoding", &HttpCurlOption::Encoding, encoding);
}

const char* HTTP_Get_CurlEncoding()
{
    static std::string copy;
    return ReadText(copy, &HttpCurlOption::Encoding);
}

void HTTP_Set_DelayTime(uint32_t delay)
{
    // A delay above 2147483647 is held as a negative int32_t; HTTP_Get_DelayTime casts it back to
    // uint32_t.
    Write([delay](HttpCurlOption& o) { o.DelayTime = static_cast<int32_t>(delay); });
}

uint32_t HTTP_Get_DelayTime()
{
    return Read<uint32_t>([](HttpCurlOption& o) { return static_cast<uint32_t>(o.DelayTime); }, 0);
}

bool HTTP_Set_UserAgent(const char* agent)
{
    return HTTP_Set_UserAgent(std::string_view(agent ? agent : ""));
}

bool HTTP_Set_UserAgent(std::string_view agent)
{
    return WriteHeaderText("HTTP_Set_UserAgent", &HttpCurlOption::UserAgent, agent);
}

const char* HTTP_Get_UserAgent()
{
    static std::string copy;
    return ReadText(copy, &HttpCurlOption::UserAgent);
}

}  // namespace ks::net
