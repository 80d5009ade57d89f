// Counts the renderer's GL, WGL and device-context calls: while a counter lives, every entry of
// the renderer's call table counts, then forwards to the table that was there before, which a
// test may change to fake a failure (Outer()).
#pragma once
#include "renderer/KSS_GLTable.h"

#include <array>
#include <cstddef>

namespace kstest {

enum class GLCall {
#define KS_GL_CALL_NAME(result, member, real, parameters, arguments) member,
    KS_GL_TABLE(KS_GL_CALL_NAME)
#undef KS_GL_CALL_NAME
    Count
};

class GLCallCounter {
public:
    GLCallCounter()
    {
        Outer() = ks::renderer::GL();
        Clear();
        ks::renderer::GL() = Counting();
    }
    ~GLCallCounter() { ks::renderer::GL() = Outer(); }
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    int operator[](GLCall call) const { return Counts()[static_cast<size_t>(call)]; }
    int Total() const
    {
        int total = 0;
        for (int n : Counts())
            total += n;
        return total;
    }
    void Clear() { Counts().fill(0); }

    // Where the counted calls go: the real entry points unless the test replaces some.
    static ks::renderer::KSS_GLTable& Outer()
    {
        static ks::renderer::KSS_GLTable outer = ks::renderer::RealGL();
        return outer;
    }

private:
    static std::array<int, static_cast<size_t>(GLCall::Count)>& Counts()
    {
        static std::array<int, static_cast<size_t>(GLCall::Count)> counts{};
        return counts;
    }

#define KS_GL_COUNTING(result, member, real, parameters, arguments) \
    static result Counting_##member parameters                       \
    {                                                                \
        ++Counts()[static_cast<size_t>(GLCall::member)];             \
        return Outer().member arguments;                             \
    }
    KS_GL_TABLE(KS_GL_COUNTING)
#undef KS_GL_COUNTING

    static ks::renderer::KSS_GLTable Counting()
    {
        return {
#define KS_GL_COUNTING_ENTRY(result, member, real, parameters, arguments) Counting_##member,
            KS_GL_TABLE(KS_GL_COUNTING_ENTRY)
#undef KS_GL_COUNTING_ENTRY
        };
    }
};

}  // namespace kstest
