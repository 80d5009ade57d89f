// Address cache updates, shared by the decoder and the encoder.
#include "net/VCDiffAddressCache.h"

#include <cstring>

namespace ks::net {

void VCDiffAddressCache::Reset()
{
    memset(m_Near, 0, sizeof(m_Near));
    memset(m_Same, 0, sizeof(m_Same));
    m_NextNear = 0;
}

void VCDiffAddressCache::Update(uint64_t address)
{
    m_Near[m_NextNear] = address;
    m_NextNear = (m_NextNear + 1) % kNear;
    m_Same[address % (kSame * 256)] = address;
}

}  // namespace ks::net
