// The file tests' global allocation functions: each thread's bytes are counted, and a thread may
// have its requests refused past a budget, as a heap that runs out would.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ks::test {

// Bytes this thread has taken through the global allocation functions and not given back.
int64_t ThreadHeapBytes();
// From now on this thread's requests are refused as soon as they would take more than `bytes`
// in all, and every later one too; a negative budget lifts the limit.
void RefuseAfter(int64_t bytes);
// While on, the sizes of this thread's requests are kept, up to kRecordedRequests of them.
constexpr size_t kRecordedRequests = 4096;
void RecordRequests(bool on);
size_t RecordedCount();
size_t RecordedSize(size_t index);

}  // namespace ks::test
