// Runs a fuzz target once over every input file named on the command line or found in a folder
// named there: the seeds stay a test in builds without libFuzzer.
#include "fuzz/fuzzinput.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {
bool runFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> data{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return true;
}
} // namespace

int main(int argc, char** argv) {
    int runs = 0;
    int unreadable = 0;
    const auto run = [&](const fs::path& path) { ++(runFile(path) ? runs : unreadable); };
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::error_code error;
        if (fs::is_directory(arg, error)) {
            for (const auto& entry : fs::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) run(entry.path());
        } else if (fs::is_regular_file(arg, error)) {
            run(arg);
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("%d inputs run\n", runs);
    // A missing or unreadable corpus must not pass unnoticed.
    return runs > 0 && unreadable == 0 ? 0 : 1;
}
