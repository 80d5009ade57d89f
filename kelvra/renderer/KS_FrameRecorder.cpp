// The frame recorder: GL() entries that encode a frame's calls (values, and the bytes behind
// the pointers the GL copies at the call), the comparison at the swap and the replay.
#include "renderer/KS_FrameRecorder.h"

#include "renderer/KSS_GLTable.h"

#include <cstring>
#include <tuple>
#include <type_traits>

namespace ks::renderer {

namespace {

enum class Entry : uint8_t {
#define KS_FRAME_ENTRY(result, member, real, parameters, arguments) member,
    KS_GL_TABLE(KS_FRAME_ENTRY)
#undef KS_FRAME_ENTRY
    Count
};

// The recorder whose entries GL() holds, or null.
KS_FrameRecorder* s_Active = nullptr;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_At(data), m_End(data + size) {}
    bool More() const { return m_At < m_End; }
    template <class T>
    T Get()
    {
        T value;
        std::memcpy(&value, m_At, sizeof(value));
        m_At += sizeof(value);
        return value;
    }
    const void* Bytes(size_t size)
    {
        const void* bytes = m_At;
        m_At += size;
        return bytes;
    }

private:
    const uint8_t* m_At;
    const uint8_t* m_End;
};

typedef void (*ReplayFunc)(Reader& in, const KSS_GLTable& next);

}  // namespace

// What the entries need of the recorder.
struct FrameRecorderCalls {
    // The active recorder while it holds calls back; null once it lets them through.
    static KS_FrameRecorder* Holding()
    {
        return s_Active && s_Active->m_Mode == KS_FrameRecorder::Mode::Holding ? s_Active : nullptr;
    }
    static const KSS_GLTable& Next() { return *s_Active->m_Next; }
    static void GoLive() { s_Active->GoLive(); }
    // A call's first bytes; the make-current and the swap are kept for the comparison only.
    static void PutEntry(KS_FrameRecorder* recorder, Entry entry)
    {
        if (entry != Entry::wglMakeCurrent && entry != Entry::SwapBuffers)
            ++recorder->m_Held;
        Put(recorder, entry);
    }
    static bool NothingHeld(const KS_FrameRecorder* recorder) { return recorder->m_Held == 0; }
    template <class T>
    static void Put(KS_FrameRecorder* recorder, const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "held calls keep plain values");
        recorder->Put(&value, sizeof(value));
    }
    static void PutBytes(KS_FrameRecorder* recorder, const void* data, size_t size)
    {
        Put(recorder, static_cast<uint32_t>(size));
        recorder->Put(data, size);
    }
    static int64_t& Binding(KS_FrameRecorder* recorder, GLenum target)
    {
        return target == GL_ELEMENT_ARRAY_BUFFER ? recorder->m_ElementBuffer : recorder->m_ArrayBuffer;
    }
    static BOOL Swap(HDC dc) { return s_Active->Swap(dc); }
};

namespace {

using Calls = FrameRecorderCalls;

// Every entry not held back: what is held runs first, then this call and the rest of the frame.
#define KS_FRAME_LIVE(result, member, real, parameters, arguments) \
    result Live_##member parameters                                 \
    {                                                               \
        if (Calls::Holding())                                       \
            Calls::GoLive();                                        \
        return Calls::Next().member arguments;                      \
    }
KS_GL_TABLE(KS_FRAME_LIVE)
#undef KS_FRAME_LIVE

// An entry whose arguments are all plain values: held as they are, replayed as they were. With
// a Bound target, its pointer argument is an offset into the buffer bound there, held only
// while this frame bound one: a pointer into the caller's memory would be read at the draw,
// when that memory may hold something else.
template <Entry E, auto Member, class Fn, GLenum Bound = 0>
struct ValueCall;

template <Entry E, auto Member, GLenum Bound, class... P>
struct ValueCall<E, Member, void (*)(P...), Bound> {
    static void Call(P... args)
    {
        KS_FrameRecorder* recorder = Calls::Holding();
        if (recorder && Bound != 0 && Calls::Binding(recorder, Bound) <= 0) {
            Calls::GoLive();
            recorder = nullptr;
        }
        if (!recorder) {
            (Calls::Next().*Member)(args...);
            return;
        }
        Calls::PutEntry(recorder, E);
        (Calls::Put(recorder, args), ...);
    }
    static void Replay(Reader& in, const KSS_GLTable& next)
    {
        // Braces: the values are read in order.
        std::tuple<P...> values{in.Get<P>()...};
        std::apply(next.*Member, values);
    }
};

#define KS_FRAME_VALUE_CALLS(X)                                                                            \
    X(PixelStorei) X(BindTexture) X(TexParameteri) X(BindFramebuffer) X(BindRenderbuffer) X(Enable)          \
    X(Disable) X(BlendFunc) X(DepthFunc) X(DepthMask) X(ColorMask) X(ClearColor) X(Clear) X(FrontFace)      \
    X(CullFace) X(Viewport) X(ActiveTexture) X(DrawArrays) X(EnableVertexAttribArray)                       \
    X(DisableVertexAttribArray) X(UseProgram) X(Uniform1i) X(Uniform1f) X(Uniform4f)

#define KS_FRAME_VALUE(member) \
    using Value_##member = ValueCall<Entry::member, &KSS_GLTable::member, decltype(KSS_GLTable::member)>;
KS_FRAME_VALUE_CALLS(KS_FRAME_VALUE)
#undef KS_FRAME_VALUE
using Value_VertexAttribPointer = ValueCall<Entry::VertexAttribPointer, &KSS_GLTable::VertexAttribPointer,
                                            decltype(KSS_GLTable::VertexAttribPointer), GL_ARRAY_BUFFER>;
using Value_DrawElements =
    ValueCall<Entry::DrawElements, &KSS_GLTable::DrawElements, decltype(KSS_GLTable::DrawElements), GL_ELEMENT_ARRAY_BUFFER>;

void Held_BindBuffer(GLenum target, GLuint name)
{
    KS_FrameRecorder* recorder = Calls::Holding();
    if (!recorder) {
        Calls::Next().BindBuffer(target, name);
        return;
    }
    Calls::PutEntry(recorder, Entry::BindBuffer);
    Calls::Put(recorder, target);
    Calls::Put(recorder, name);
    Calls::Binding(recorder, target) = name;
}

void Replay_BindBuffer(Reader& in, const KSS_GLTable& next)
{
    const GLenum target = in.Get<GLenum>();
    next.BindBuffer(target, in.Get<GLuint>());
}

// The GL copies the data at the call, so the bytes are held, not the pointer.
void Held_BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    KS_FrameRecorder* recorder = Calls::Holding();
    if (recorder && data && size >= 0) {
        Calls::PutEntry(recorder, Entry::BufferData);
        Calls::Put(recorder, target);
        Calls::Put(recorder, usage);
        Calls::PutBytes(recorder, data, static_cast<size_t>(size));
        return;
    }
    if (recorder)
        Calls::GoLive();
    Calls::Next().BufferData(target, size, data, usage);
}

void Replay_BufferData(Reader& in, const KSS_GLTable& next)
{
    const GLenum target = in.Get<GLenum>();
    const GLenum usage = in.Get<GLenum>();
    const uint32_t size = in.Get<uint32_t>();
    next.BufferData(target, static_cast<GLsizeiptr>(size), in.Bytes(size), usage);
}

// Uniform arrays: `Width` values of T per element, copied at the call.
template <Entry E, auto Member, class T, int Width>
struct UniformArrayCall {
    static void Hold(KS_FrameRecorder* recorder, GLint location, GLsizei count, const T* values)
    {
        Calls::PutEntry(recorder, E);
        Calls::Put(recorder, location);
        Calls::PutBytes(recorder, values, static_cast<size_t>(count) * Width * sizeof(T));
    }
    static void Call(GLint location, GLsizei count, const T* values)
    {
        KS_FrameRecorder* recorder = Calls::Holding();
        if (recorder && values && count >= 0) {
            Hold(recorder, location, count, values);
            return;
        }
        if (recorder)
            Calls::GoLive();
        (Calls::Next().*Member)(location, count, values);
    }
    static void Replay(Reader& in, const KSS_GLTable& next)
    {
        const GLint location = in.Get<GLint>();
        const uint32_t size = in.Get<uint32_t>();
        const T* values = static_cast<const T*>(in.Bytes(size));
        (next.*Member)(location, static_cast<GLsizei>(size / (Width * sizeof(T))), values);
    }
};

using Uniform1ivCall = UniformArrayCall<Entry::Uniform1iv, &KSS_GLTable::Uniform1iv, GLint, 1>;
using Uniform1fvCall = UniformArrayCall<Entry::Uniform1fv, &KSS_GLTable::Uniform1fv, GLfloat, 1>;
using Uniform4fvCall = UniformArrayCall<Entry::Uniform4fv, &KSS_GLTable::Uniform4fv, GLfloat, 4>;

void Held_UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values)
{
    KS_FrameRecorder* recorder = Calls::Holding();
    if (recorder && values && count >= 0) {
        Calls::PutEntry(recorder, Entry::UniformMatrix4fv);
        Calls::Put(recorder, transpose);
        Calls::Put(recorder, location);
        Calls::PutBytes(recorder, values, static_cast<size_t>(count) * 16 * sizeof(GLfloat));
        return;
    }
    if (recorder)
        Calls::GoLive();
    Calls::Next().UniformMatrix4fv(location, count, transpose, values);
}

void Replay_UniformMatrix4fv(Reader& in, const KSS_GLTable& next)
{
    const GLboolean transpose = in.Get<GLboolean>();
    const GLint location = in.Get<GLint>();
    const uint32_t size = in.Get<uint32_t>();
    const GLfloat* values = static_cast<const GLfloat*>(in.Bytes(size));
    next.UniformMatrix4fv(location, static_cast<GLsizei>(size / (16 * sizeof(GLfloat))), transpose, values);
}

// The frame's own make-current runs at once (nothing is held before it) and is kept in the
// frame's calls for the comparison only; a later one, or one that fails, lets the frame through.
BOOL Held_wglMakeCurrent(HDC dc, HGLRC rc)
{
    KS_FrameRecorder* recorder = Calls::Holding();
    if (!recorder)
        return Calls::Next().wglMakeCurrent(dc, rc);
    if (!Calls::NothingHeld(recorder)) {
        Calls::GoLive();
        return Calls::Next().wglMakeCurrent(dc, rc);
    }
    if (!Calls::Next().wglMakeCurrent(dc, rc)) {
        Calls::GoLive();
        return FALSE;
    }
    Calls::PutEntry(recorder, Entry::wglMakeCurrent);
    Calls::Put(recorder, dc);
    Calls::Put(recorder, rc);
    return TRUE;
}

BOOL Held_SwapBuffers(HDC dc) { return Calls::Swap(dc); }

// What is kept for the comparison only is skipped over.
void Replay_wglMakeCurrent(Reader& in, const KSS_GLTable&)
{
    in.Get<HDC>();
    in.Get<HGLRC>();
}

void Replay_SwapBuffers(Reader& in, const KSS_GLTable&) { in.Get<HDC>(); }

struct ReplayTable {
    ReplayFunc m_Replay[static_cast<size_t>(Entry::Count)] = {};
    ReplayTable()
    {
#define KS_FRAME_VALUE_REPLAY(member) m_Replay[static_cast<size_t>(Entry::member)] = &Value_##member::Replay;
        KS_FRAME_VALUE_CALLS(KS_FRAME_VALUE_REPLAY)
#undef KS_FRAME_VALUE_REPLAY
        m_Replay[static_cast<size_t>(Entry::BindBuffer)] = &Replay_BindBuffer;
        m_Replay[static_cast<size_t>(Entry::BufferData)] = &Replay_BufferData;
        m_Replay[static_cast<size_t>(Entry::VertexAttribPointer)] = &Value_VertexAttribPointer::Replay;
        m_Replay[static_cast<size_t>(Entry::DrawElements)] = &Value_DrawElements::Replay;
        m_Replay[static_cast<size_t>(Entry::Uniform1iv)] = &Uniform1ivCall::Replay;
        m_Replay[static_cast<size_t>(Entry::Uniform1fv)] = &Uniform1fvCall::Replay;
        m_Replay[static_cast<size_t>(Entry::Uniform4fv)] = &Uniform4fvCall::Replay;
        m_Replay[static_cast<size_t>(Entry::UniformMatrix4fv)] = &Replay_UniformMatrix4fv;
        m_Replay[static_cast<size_t>(Entry::wglMakeCurrent)] = &Replay_wglMakeCurrent;
        m_Replay[static_cast<size_t>(Entry::SwapBuffers)] = &Replay_SwapBuffers;
    }
};

const ReplayTable& Replays()
{
    static const ReplayTable table;
    return table;
}

KSS_GLTable HoldingTable()
{
    KSS_GLTable table = {
#define KS_FRAME_LIVE_ENTRY(result, member, real, parameters, arguments) Live_##member,
        KS_GL_TABLE(KS_FRAME_LIVE_ENTRY)
#undef KS_FRAME_LIVE_ENTRY
    };
#define KS_FRAME_VALUE_ENTRY(member) table.member = &Value_##member::Call;
    KS_FRAME_VALUE_CALLS(KS_FRAME_VALUE_ENTRY)
#undef KS_FRAME_VALUE_ENTRY
    table.BindBuffer = &Held_BindBuffer;
    table.BufferData = &Held_BufferData;
    table.VertexAttribPointer = &Value_VertexAttribPointer::Call;
    table.DrawElements = &Value_DrawElements::Call;
    table.Uniform1iv = &Uniform1ivCall::Call;
    table.Uniform1fv = &Uniform1fvCall::Call;
    table.Uniform4fv = &Uniform4fvCall::Call;
    table.UniformMatrix4fv = &Held_UniformMatrix4fv;
    table.wglMakeCurrent = &Held_wglMakeCurrent;
    table.SwapBuffers = &Held_SwapBuffers;
    return table;
}

}  // namespace

KS_FrameRecorder::KS_FrameRecorder()
    : m_Mode(Mode::Idle), m_Next(std::make_unique<KSS_GLTable>(RealGL())), m_Held(0), m_LastValid(false), m_Repaint(false), m_ArrayBuffer(-1),
      m_ElementBuffer(-1), m_CallsAtEnd(0), m_CallsAtSwap(0), m_Presented(0), m_Skipped(0)
{
}

KS_FrameRecorder::~KS_FrameRecorder() { End(); }

void KS_FrameRecorder::Begin(bool repaint)
{
    if (m_Mode != Mode::Idle)
        return;
    // Something drew, uploaded or deleted since this window's last frame: what it presented
    // may no longer be what the same calls would draw.
    if (RealGLCalls() != m_CallsAtEnd)
        m_LastValid = false;
    m_Repaint = repaint;
    m_Calls.clear();
    m_Held = 0;
    m_ArrayBuffer = m_ElementBuffer = -1;
    if (s_Active) {
        // Another frame holds GL(): this one runs as it comes.
        m_Mode = Mode::Live;
        m_LastValid = false;
        return;
    }
    *m_Next = GL();
    static const KSS_GLTable holding = HoldingTable();
    GL() = holding;
    s_Active = this;
    m_Mode = Mode::Holding;
}

void KS_FrameRecorder::End()
{
    if (m_Mode == Mode::Idle)
        return;
    // A call after the swap changed what the next frame's same calls would draw.
    if (m_Mode == Mode::Swapped && RealGLCalls() != m_CallsAtSwap)
        m_LastValid = false;
    if (s_Active == this) {
        if (m_Mode == Mode::Holding && m_Held > 0) {
            // No swap came: the held calls may have made or filled something later frames use.
            RunHeld();
            m_LastValid = false;
        }
        GL() = *m_Next;
        s_Active = nullptr;
    }
    m_Calls.clear();
    m_Held = 0;
    m_Mode = Mode::Idle;
    m_CallsAtEnd = RealGLCalls();
}

void KS_FrameRecorder::Put(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Calls.insert(m_Calls.end(), bytes, bytes + size);
}

void KS_FrameRecorder::GoLive()
{
    RunHeld();
    m_Calls.clear();
    m_Held = 0;
    m_Mode = Mode::Live;
    m_LastValid = false;
}

void KS_FrameRecorder::RunHeld()
{
    const ReplayTable& replays = Replays();
    Reader in(m_Calls.data(), m_Calls.size());
    while (in.More()) {
        const Entry entry = in.Get<Entry>();
        replays.m_Replay[static_cast<size_t>(entry)](in, *m_Next);
    }
}

BOOL KS_FrameRecorder::Swap(HDC dc)
{
    if (m_Mode != Mode::Holding) {
        m_LastValid = false;
        ++m_Presented;
        return m_Next->SwapBuffers(dc);
    }
    FrameRecorderCalls::PutEntry(this, Entry::SwapBuffers);
    FrameRecorderCalls::Put(this, dc);
    BOOL result = TRUE;
    if (m_LastValid && !m_Repaint && m_Calls == m_Last) {
        ++m_Skipped;
    } else {
        RunHeld();
        result = m_Next->SwapBuffers(dc);
        ++m_Presented;
        m_Last.swap(m_Calls);
        m_LastValid = result != FALSE;
    }
    m_Calls.clear();
    m_Held = 0;
    m_Mode = Mode::Swapped;
    m_CallsAtSwap = RealGLCalls();
    return result;
}

}  // namespace ks::renderer
