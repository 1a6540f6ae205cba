#include "support/apitrace.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace testenv {

std::string asan_options_allowing_preload() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
}

void end_traced_program(process& tracer) {
    std::ifstream children("/proc/" + std::to_string(tracer.pid()) + "/task/" + std::to_string(tracer.pid()) + "/children");
    int child = 0;
    if (children >> child && child > 0) ::kill(child, SIGTERM);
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
    return lines;
}

}  // namespace testenv
