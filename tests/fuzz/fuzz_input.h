// What the fuzz targets share: a headless engine whose only asset folder is a scratch folder,
// and a way to put the fuzzer's bytes there as a file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/headless.h"
#include "engine/log.h"

namespace fuzz {

// One engine for the whole run; a scratch folder as its asset search path.
class Scratch {
  public:
    Scratch()
        : folder_(base() / ("dalewick-fuzz-" + std::to_string(::getpid()))),
          runtime_(init(folder_)) {}
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Writes bytes as the file name in the scratch folder.
    void put(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    engine::HeadlessRuntime& runtime() { return *runtime_; }

  private:
    // Memory-backed when the system has it: a disk file system flushes a file cut back to
    // nothing, and every input is written over the last.
    static std::filesystem::path base() {
        std::error_code ec;
        if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }
    static std::unique_ptr<engine::HeadlessRuntime> init(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        return std::make_unique<engine::HeadlessRuntime>(
            engine::HeadlessOptions{.assetFolders = {folder.string()}, .logToStderr = false});
    }

    std::filesystem::path folder_;
    std::unique_ptr<engine::HeadlessRuntime> runtime_;
};

}  // namespace fuzz
