// The completion handler that scripts make with New_EventHandler: when its requester's
// transfer has ended it calls a named function of a script table with the requester, and
// while data arrives (when asked to) another one with every received chunk.
//
//   complete:  class.function(class, requester[, handler])                 response thread
//   receive:   class.function(class, requester[, handler], chunk, length)  worker thread
//
// The handler goes after the requester when Use_Type is not 0. Both calls run under the
// owner script's lock and are skipped when that script's state has closed; the requester goes
// back to its pool after the completion call in every case, and takes the handler with it.
//
// Memory from K_MemoryManager. From New_EventHandler until Release the handler is in the
// binding layer's live set, so a script value of a handler that has gone is refused.
#pragma once

#include "net/KI_HttpCompleteEventHandler.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ks::net {
class KS_HttpRequester;
}

namespace ks::script {

class KS_Script;

class KSL_HttpCompleteEventHandler : public ks::net::KI_HttpCompleteEventHandler {
public:
    // A new handler with Init run, entered in the live set; null when memory runs out.
    static KSL_HttpCompleteEventHandler* New();

    void OnComplete(ks::net::KS_HttpRequester* requester) override;
    void OnReceive(ks::net::KS_HttpRequester* requester, const char* data, size_t length) override;
    // Leaves the live set, destroys the handler and gives its memory back.
    void Release() override;
    const char* GetClassName() override { return "KSL_HttpCompleteEventHandler"; }

    // No script, empty texts, no receive calls, Use_Type 0.
    void Init();
    void Set_CompleteCall(KS_Script* script, const char* table, const char* function);
    void Set_ReceiveCall(const char* table, const char* function);
    // A null text empties its field.
    void Set_Use_Info(int32_t type, const char* eventId, const char* data1, const char* data2);
    int32_t Get_Use_Type() const { return m_UseType; }
    const char* Get_Event_ID() const { return m_EventID.c_str(); }
    const char* Get_Data_1() const { return m_Data1.c_str(); }
    const char* Get_Data_2() const { return m_Data2.c_str(); }

    // A handler belongs to one requester: the first that takes it claims it (true); any later
    // claim is refused (false), since both requesters would release it.
    bool Claim() { return !m_Claimed.exchange(true); }

private:
    KSL_HttpCompleteEventHandler();
    ~KSL_HttpCompleteEventHandler() override;

    // Read and written by scripts and by the calls under the owner's script lock; the owner
    // itself is read before that lock is taken.
    std::atomic<KS_Script*> m_Owner;
    std::string m_CompleteClass;
    std::string m_CompleteFunction;
    bool m_Receive;
    std::string m_ReceiveClass;
    std::string m_ReceiveFunction;
    int32_t m_UseType;
    std::string m_EventID;
    std::string m_Data1;
    std::string m_Data2;
    std::atomic<bool> m_Claimed;
};

}  // namespace ks::script
