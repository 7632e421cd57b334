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
#include "tests/support/temp_folder.h"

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

// A throw-away art folder.
using Folder = testsupport::TempFolder;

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
