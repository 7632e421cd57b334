// The asset search path: folders searched in order for a file named by a relative path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetSource {
  public:
    // Folders searched in order, e.g. {--assets DIR, built-in placeholder pack}.
    void setSearchPath(std::vector<std::string> folders);
    // The folders, in search order.
    const std::vector<std::string>& searchPath() const { return folders_; }
    // The full path of the first folder's file of that name, if any. Names are relative paths
    // exactly as the game writes them (blanks included); names that are absolute or climb out
    // of a folder with ".." are refused.
    std::optional<std::string> resolve(std::string_view name) const;
    // The file's bytes; logs once per name when it is missing or unreadable.
    std::optional<std::vector<std::uint8_t>> read(std::string_view name);
    // The bytes of the file of that name in the first of folders that has one, logging nothing
    // (for reading ahead on another thread); null when refused, missing or unreadable.
    static std::optional<std::vector<std::uint8_t>> readQuietly(
        const std::vector<std::string>& folders, std::string_view name);

  private:
    std::vector<std::string> folders_;
    std::vector<std::string> reported_;
};

}  // namespace engine
