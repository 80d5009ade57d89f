// Ends the way the runner's checks ask: "self_kill" kills its own host process with SIGKILL,
// as the kernel or a time-out would, with no Windows exit code at all; "self_kill --exit N"
// exits with N. Wine only: the kill is a raw Linux system call.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const long kSigKill = 9;

void KillHostProcess()
{
#if defined(__x86_64__)
    long pid;
    __asm__ volatile("syscall" : "=a"(pid) : "a"(39L) : "rcx", "r11", "memory");  // getpid
    long result;
    __asm__ volatile("syscall" : "=a"(result) : "a"(62L), "D"(pid), "S"(kSigKill) : "rcx", "r11", "memory");  // kill
#elif defined(__i386__)
    long pid;
    __asm__ volatile("int $0x80" : "=a"(pid) : "a"(20L) : "memory");  // getpid
    long result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(37L), "b"(pid), "c"(kSigKill) : "memory");  // kill
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--exit") == 0)
        return std::atoi(argv[2]);
    std::fflush(stdout);
    KillHostProcess();
    std::printf("self_kill: still alive after the kill\n");
    return 2;
}
