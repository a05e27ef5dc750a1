/*
 * Gives a test its own directory on disk and helpers that move raw bytes in and out of files. The
 * directory lives exactly as long as its TempFolder object, so paths built from it must not
 * outlast that object.
 */
#pragma once
// A fresh folder under the system's temp folder, removed with everything in it at the end of
// the test.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace skyreach_test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "skyreach-XXXXXX").string();
        // mkdtemp fills in the six X's in place and creates the folder in the same call, so it
        // needs a writable string.
        char* made = mkdtemp(pattern.data());
        path_ = made != nullptr ? made : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would own the same path, and the first of the two to die would delete the folder
    // under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Root() const { return path_; }

    // Names of the files directly inside the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator promises no order; sorting lets a test compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// A file that can't be opened reads as an empty string, just like an empty file.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace skyreach_test
