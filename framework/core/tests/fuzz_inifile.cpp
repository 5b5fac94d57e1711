// Arbitrary bytes as a settings file, and one key written into it: every
// other key must read the same value afterwards, and a write that is refused
// must leave the file's bytes as they were. The input is the file, then
// section, key and value, each after a byte 1 (missing parts: S, K, V).
#include "IniFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// One file for the whole run, removed at exit.
struct TScratchFile {
    TScratchFile() {
        // In memory where the system offers it: every write syncs its file.
        std::string name = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        name += "/kv-fuzz-ini-XXXXXX";
        int fd = ::mkstemp(name.data());
        if (fd < 0) std::abort();
        ::close(fd);
        Path = name;
    }
    ~TScratchFile() { ::unlink(Path.c_str()); }
    std::string Path;
};

const std::string& FilePath() {
    static TScratchFile file;
    return file.Path;
}

void PutFile(const std::string& Text) {
    std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << Text;
}

std::string FileText() {
    std::ifstream in(FilePath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every key a reader sees, by upper-cased section and key, with its value.
using TValues = std::map<std::pair<AnsiString, AnsiString>, AnsiString>;

TValues ReadAll(const TIniFile& Ini) {
    TValues values;
    TStringList sections, keys;
    Ini.ReadSections(&sections);
    for (int s = 0; s < sections.GetCount(); ++s) {
        AnsiString section = sections.Get(s);
        Ini.ReadSection(section, &keys);
        for (int k = 0; k < keys.GetCount(); ++k)
            values.emplace(std::pair{UpperCase(section), UpperCase(keys.Get(k))},
                           Ini.ReadString(section, keys.Get(k), "\x01none"));
    }
    return values;
}

[[noreturn]] void Fault(const char* What, const AnsiString& Detail) {
    std::fprintf(stderr, "%s: %s\n", What, Detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::string input(reinterpret_cast<const char*>(Data), Size);
    std::string parts[4] = {"", "S", "K", "V"};
    size_t start = 0;
    for (int i = 0; i < 4 && start <= input.size(); ++i) {
        size_t end = i < 3 ? input.find('\x01', start) : std::string::npos;
        parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    PutFile(parts[0]);
    TIniFile ini(FilePath());
    TValues before = ReadAll(ini);
    try {
        ini.WriteString(parts[1], parts[2], parts[3]);
    } catch (const EIniFileException&) {
        if (FileText() != parts[0]) Fault("a refused write changed the file", parts[1] + "/" + parts[2]);
        return 0;
    }
    // The names the write used: trimmed of blanks, compared without case.
    auto trimmed = [](const std::string& S) {
        size_t b = S.find_first_not_of(" \t"), e = S.find_last_not_of(" \t");
        return b == std::string::npos ? AnsiString() : S.substr(b, e - b + 1);
    };
    if (ini.ReadString(trimmed(parts[1]), trimmed(parts[2]), "\x01none") != parts[3])
        Fault("the written value does not read back", parts[1] + "/" + parts[2]);
    TValues after = ReadAll(ini);
    std::pair written{UpperCase(trimmed(parts[1])), UpperCase(trimmed(parts[2]))};
    for (const auto& [key, value] : before) {
        if (key == written) continue;
        auto at = after.find(key);
        if (at == after.end()) Fault("a key went away", key.first + "/" + key.second);
        if (at->second != value) Fault("another key's value changed", key.first + "/" + key.second);
    }
    return 0;
}
