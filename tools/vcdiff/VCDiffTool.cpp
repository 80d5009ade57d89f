// Console tool over the delta kit entry (xdelta3 in-process):
//   vcdiff [-T] -d [-f] [-s source] patch output     apply a VCDIFF patch
//   vcdiff [-T] -e [-f] [-s source] target patch     make one
// -T prints the seconds the kit took, without the process start (for benchmarks), on the
// standard output.
// The exit status is the kit's: 0 on success.
#include "base/Logger.h"
#include "net/XDelta.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    ks::base::Logger::Create();
    ks::base::Logger::GetInstance()->SetOutput(1);

    std::vector<const char*> args(argv, argv + argc);
    const bool timed = args.size() > 1 && strcmp(args[1], "-T") == 0;
    if (timed)
        args.erase(args.begin() + 1);
    if (args.size() < 4) {
        fprintf(stderr,
                "usage: vcdiff [-T] -d [-f] [-s source] patch output\n"
                "       vcdiff [-T] -e [-f] [-s source] target patch\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int status = ks::net::XDelta_Main(static_cast<int>(args.size()), args.data());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (timed)
        printf("vcdiff: %.6f s\n", seconds);
    return status;
}
