#pragma once
// A fresh folder under the system's temporary folder, unique to this process and
// fixture, removed again when it goes out of scope. Test programs run in parallel.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace virla::test_support {

class TempDir {
public:
    explicit TempDir(const std::string& tag) {
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("virla_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace virla::test_support
