#include "support/apitrace.h"

#include <signal.h>
#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace testenv {

std::string asan_options_allowing_preload() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
}

namespace {

// The system call a thread is blocked in, or -1 when it runs (or /proc does not tell).
long blocking_syscall(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    if (!(in >> first) || first == "running") return -1;
    try {
        return std::stol(first);
    } catch (...) {
        return -1;
    }
}

}  // namespace

void end_traced_program(process& tracer) {
    std::ifstream children("/proc/" + std::to_string(tracer.pid()) + "/task/" + std::to_string(tracer.pid()) + "/children");
    int child = 0;
    if (!(children >> child) || child <= 0) return;
    // A signal that lands in the middle of a traced call makes the tracer skip its flush, and the
    // trace loses everything since its last write. Wait until the program sits in its event wait.
    const auto in_poll = [&] {
        const long call = blocking_syscall(child);
        return call == SYS_poll || call == SYS_ppoll;
    };
    wait_until([&] {
        if (!in_poll()) return false;
        std::this_thread::sleep_for(20ms);
        return in_poll();
    }, 10s, 5ms);
    ::kill(child, SIGTERM);
}

std::vector<std::string> apitrace_dump(const std::filesystem::path& trace, const std::string& extra_args) {
    std::vector<std::string> lines;
    const std::string command =
        "apitrace dump --color=never --call-nos=no " + extra_args + " '" + trace.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return lines;
    std::string line;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe.get())) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    // The call the signal interrupted is marked and may lack its output: it says nothing.
    if (!lines.empty() && lines.back().ends_with("// incomplete")) lines.pop_back();
    return lines;
}

}  // namespace testenv
