// What a requester knows of its completion handler. The requester owns the handler: it calls
// Release when the handler is replaced and when the requester goes back to its pool.
#pragma once
#include <cstddef>

// windows.h (which libcurl's headers bring in) maps GetClassName to GetClassNameA. Included
// here and the macro dropped, every class that implements the interface sees the plain name,
// whatever it includes after this header.
#include <windows.h>
#undef GetClassName

namespace ks::net {

class KS_HttpRequester;

class KI_HttpCompleteEventHandler {
public:
    // Response thread, once per queued request, after the transfer has ended. The handler
    // returns the requester to its pool (KS_HttpRequesterManager::DelCompleted), which
    // releases the handler too: neither may be touched once that call has been made.
    virtual void OnComplete(KS_HttpRequester* requester) = 0;
    // Worker thread, once per received chunk of `length` bytes (zero bytes included).
    virtual void OnReceive(KS_HttpRequester* requester, const char* data, size_t length) = 0;
    // Destroys the handler and gives its memory back.
    virtual void Release() = 0;
    virtual const char* GetClassName() = 0;

protected:
    virtual ~KI_HttpCompleteEventHandler() {}
};

}  // namespace ks::net
