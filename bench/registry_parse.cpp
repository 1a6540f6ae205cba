// Parse time of the registry file at 1, 4 and 16 MiB, through the layer's own open call, in both
// encodings. The files hold many keys, values of every kind with continued hex lists, and
// deletion lines of single keys and of whole groups of keys. Prints key=value lines for
// bench/registry_parse.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

// One group of keys as an export with edits would hold them: 64 keys, each with a text, a dword
// and a continued hex list; every fourth key removes one made three keys before it, every
// sixteenth key makes and removes a key of another root (the root itself is emptied), and every
// odd group removes the group before it with all its keys.
std::string group_text(unsigned g) {
    const std::string base = "HKEY_CURRENT_USER\\Software\\Bench\\Group" + std::to_string(g);
    std::string t;
    for (unsigned i = 0; i < 64; ++i) {
        const std::string key = base + "\\Key" + std::to_string(i);
        t += "[" + key + "]\n";
        t += "\"Name\"=\"Value of key " + std::to_string(i) + " in group " + std::to_string(g) + "\"\n";
        t += "\"Number\"=dword:0000abcd ;a comment\n";
        t += "\"Data\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
             "  17,18,19,1a,1b,1c,1d,1e,1f,20\n";
        t += "\"Path\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00\n\n";
        if (i % 4 == 3) t += "[-" + base + "\\Key" + std::to_string(i - 3) + "]\n\n";
        if (i % 16 == 15) t += "[HKEY_LOCAL_MACHINE\\Software\\Bench]\n\n[-HKEY_LOCAL_MACHINE]\n\n";
    }
    if (g % 2 == 1) t += "[-HKEY_CURRENT_USER\\Software\\Bench\\Group" + std::to_string(g - 1) + "]\n\n";
    return t;
}

std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A file of exactly size bytes (padded with a comment line) in the given encoding.
std::string make_file(std::size_t size, bool unicode) {
    const std::size_t unit = unicode ? 2 : 1;
    std::string text = unicode ? "Windows Registry Editor Version 5.00\n\n" : "REGEDIT4\n\n";
    for (unsigned g = 0;; ++g) {
        const auto more = group_text(g);
        if ((text.size() + more.size() + 2) * unit + (unicode ? 2 : 0) > size) break;
        text += more;
    }
    const std::size_t have = text.size() * unit + (unicode ? 2 : 0);
    std::size_t pad_chars = (size - have) / unit;
    if (pad_chars >= 2) {
        text += ';';
        text.append(pad_chars - 2, 'x');
        text += '\n';
    }
    auto bytes = unicode ? utf16le(text) : text;
    if (bytes.size() < size) bytes.append(size - bytes.size(), '\n');
    return bytes;
}

// Until the clock has left the second the file last changed in: only then do its times tell
// the next change, and the layer keeps its parse.
void wait_until_settled(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return;
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_mtim.tv_sec && now.tv_sec > st.st_ctim.tv_sec) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main() {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path root = fs::path(tmp ? tmp : "/tmp") / ("quenmira-registry-bench-" + std::to_string(::getpid()));
    // Two folders with the same file: switching between them makes every open parse again.
    const fs::path homes[2] = {root / "a", root / "b"};

    for (const bool unicode : {false, true}) {
        const char* enc = unicode ? "utf16" : "ansi";
        for (const std::size_t mib : {1, 4, 16}) {
            const auto bytes = make_file(mib << 20, unicode);
            for (const auto& home : homes) {
                fs::create_directories(home / "quenmira");
                std::ofstream(home / "quenmira" / "registry.reg", std::ios::binary | std::ios::trunc) << bytes;
            }
            const int runs = mib == 16 ? 5 : 9;
            std::vector<double> parse_ms;
            for (int r = -1; r < runs; ++r) {  // one warm-up
                ::setenv("XDG_CONFIG_HOME", homes[(r + 2) % 2].c_str(), 1);
                const auto parses = plat::reg_parse_count();
                const auto t0 = std::chrono::steady_clock::now();
                plat::hkey key = 0;
                const auto status = plat::reg_open_key(plat::HKEY_CURRENT_USER, "Software\\Bench", 0, plat::KEY_READ, key);
                const double ms = ms_since(t0);
                if (status != plat::ERROR_SUCCESS || plat::reg_parse_count() != parses + 1) {
                    std::fprintf(stderr, "registry_parse: the open did not parse the file (%d)\n", status);
                    return 1;
                }
                plat::reg_close_key(key);
                if (r >= 0) parse_ms.push_back(ms);
            }
            // The same file once more, parsed after it settled: then opens parse no more.
            for (const auto& home : homes) wait_until_settled(home / "quenmira" / "registry.reg");
            ::setenv("XDG_CONFIG_HOME", homes[0].c_str(), 1);
            plat::hkey first = 0;
            plat::reg_open_key(plat::HKEY_CURRENT_USER, "Software\\Bench", 0, plat::KEY_READ, first);
            plat::reg_close_key(first);
            std::vector<double> cached_us;
            for (int r = 0; r < 9; ++r) {
                const auto parses = plat::reg_parse_count();
                const auto t0 = std::chrono::steady_clock::now();
                plat::hkey key = 0;
                plat::reg_open_key(plat::HKEY_CURRENT_USER, "Software\\Bench", 0, plat::KEY_READ, key);
                cached_us.push_back(ms_since(t0) * 1000);
                plat::reg_close_key(key);
                if (plat::reg_parse_count() != parses) cached_us.back() = -1;
            }
            std::printf("parse_ms_%s_%zu=%.3f\n", enc, mib, median(parse_ms));
            std::printf("cached_open_us_%s_%zu=%.1f\n", enc, mib, median(cached_us));
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_mib=%.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
