// What the robustness tests share: the screens to run on, a throw-away art folder, the pack's
// own files, damaged copies of them, and one driver command at a time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/driver.h"
#include "scenes/screens.h"

namespace robust {

using Bytes = std::vector<std::uint8_t>;

// Start-up through the main menu ("") and every screen class built so far.
inline std::vector<std::string> startUpAndScreens() {
    std::vector<std::string> names{""};
    for (const dalewick::ScreenEntry& s : dalewick::screens())
        if (s.createScene) names.emplace_back(s.className);
    return names;
}

// The test name of one of those.
inline std::string screenTestName(const ::testing::TestParamInfo<std::string>& param) {
    return param.param.empty() ? std::string("StartUp") : param.param;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class Folder {
  public:
    Folder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("dalewick-art-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string str() const { return path_.string(); }
    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const Bytes& bytes) const {
        const std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

  private:
    std::filesystem::path path_;
};

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file of the built placeholder pack.
inline Bytes packFile(const std::string& name) {
    return readFile(std::filesystem::path(DALEWICK_PACK_DIR) / name);
}

// bytes with the byte at index at inverted.
inline Bytes flipped(Bytes bytes, std::size_t at) {
    if (at < bytes.size()) bytes[at] ^= 0xff;
    return bytes;
}

// Sends one command, which must succeed, and returns its reply.
inline nlohmann::json send(dalewick::Driver& driver, const std::string& line) {
    const auto reply = driver.handle(line);
    if (!reply) {
        ADD_FAILURE() << "no reply to " << line;
        return {};
    }
    nlohmann::json j = nlohmann::json::parse(*reply, nullptr, false);
    EXPECT_EQ(j.value("ok", false), true) << line << " -> " << *reply;
    return j;
}

}  // namespace robust
