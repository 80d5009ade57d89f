// Holds back the GL calls of one window's frames and presents a frame only when what it hands
// the GL differs from the frame presented last: a page where nothing changed costs neither
// rasterising nor a swap.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ks::renderer {

struct KSS_GLTable;

class KS_FrameRecorder {
public:
    KS_FrameRecorder();
    // Ends a frame still open.
    ~KS_FrameRecorder();
    KS_FrameRecorder(const KS_FrameRecorder&) = delete;
    KS_FrameRecorder& operator=(const KS_FrameRecorder&) = delete;

    // From here to End every call through GL() is held back (main thread, one frame at a time).
    // With `repaint` the frame presents even when it equals the last one: the window's pixels
    // were lost or changed outside the GL (expose, resize, shown).
    void Begin(bool repaint);
    // GL() as it was before Begin. Calls still held (a frame that ended before its swap) run.
    void End();
    // The next frame presents, whatever it holds.
    void Invalidate() { m_LastValid = false; }
    // Frames that presented and that were left out, since construction.
    uint64_t Presented() const { return m_Presented; }
    uint64_t Skipped() const { return m_Skipped; }

private:
    // Holding: calls are kept; Live: they pass (the frame presents); Swapped: the frame's
    // picture is decided and the rest passes.
    enum class Mode { Idle, Holding, Live, Swapped };

    // Runs what is held, then lets every later call of the frame through: a call whose result
    // or side effect the caller needs now, or one that cannot be replayed later.
    void GoLive();
    // The held calls, in order, through the table that was there before Begin.
    void RunHeld();
    BOOL Swap(HDC dc);

    void Put(const void* data, size_t size);

    Mode m_Mode;
    std::unique_ptr<KSS_GLTable> m_Next;  // where held and passed calls go: GL() as Begin found it
    std::vector<uint8_t> m_Calls;    // this frame's calls, encoded
    uint32_t m_Held;                 // calls in m_Calls still to run
    std::vector<uint8_t> m_Last;     // the calls of the frame presented last
    bool m_LastValid;                // m_Last is what the window shows
    bool m_Repaint;
    int64_t m_ArrayBuffer;           // bindings made in this frame; -1 unknown
    int64_t m_ElementBuffer;
    uint64_t m_CallsAtEnd;           // RealGLCalls() when the last frame ended
    uint64_t m_CallsAtSwap;
    uint64_t m_Presented;
    uint64_t m_Skipped;

    friend struct FrameRecorderCalls;
};

}  // namespace ks::renderer
