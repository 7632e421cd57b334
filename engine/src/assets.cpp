/*
 * Finds asset files by relative name in an ordered list of folders and loads them whole into
 * memory. A read first checks the name, then takes the first folder that holds a regular file of
 * that name, then reads that file in blocks. read() logs a failing name once and remembers it in
 * reported_ until the folders are set again; readQuietly() takes the same route over folders the
 * caller passes in and logs nothing. The free functions check, quote and join names and hold no
 * state.
 */
#include "engine/assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "asset_path.h"
#include "engine/log.h"

namespace engine {

namespace {

constexpr std::string_view kTag = "assets";
// What is read in one go once a file turns out longer than it said (or could not say).
constexpr std::size_t kBlock = 64 * 1024;

// Both kinds of slash count on every platform, so "..\x" is split and refused where '\' is not a
// path separator too.
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// The first of folders' files of that (safe) name.
std::optional<std::string> findIn(const std::vector<std::string>& folders, std::string_view name) {
    const std::filesystem::path relative{std::string(name)};
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::filesystem::path full = std::filesystem::path(folder) / relative;
        // With the error code a missing or unreadable folder does not throw; it counts as no match
        // and the next folder is tried.
        if (std::filesystem::is_regular_file(full, ec)) return full.string();
    }
    return std::nullopt;
}

// The whole file; null when it cannot be read.
std::optional<std::vector<std::uint8_t>> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    // In blocks, the first as large as the file says it is (one more byte finds its end): a
    // byte at a time through the stream costs more than the rest of a load.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    // For a file of 10 bytes the first read asks for 11, gets 10 and meets the end, so no second
    // pass is needed.
    std::size_t block = sizeError ? kBlock : std::size_t(size) + 1;
    while (in) {
        const std::size_t at = bytes.size();
        bytes.resize(at + block);
        in.read(reinterpret_cast<char*>(bytes.data() + at), std::streamsize(block));
        // Cuts the buffer back to what arrived, as the last read is normally shorter than its
        // block.
        bytes.resize(at + std::size_t(in.gcount()));
        block = kBlock;
    }
    // Reaching the end also sets the fail bit, so only a failure without end of file counts as an
    // error. A file that did not open ends up here; an empty one gives an empty vector, not null.
    if (!in && !in.eof()) return std::nullopt;
    return bytes;
}

}  // namespace

// The name in quotes, control characters spelled out so a log line stays one readable line.
std::string quotedName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters; the cast leaves UTF-8 text as it is.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            // High half first: a line feed, 0x0a, becomes \x0a.
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool isSafeAssetName(std::string_view name) {
    if (name.empty() || isSeparator(name.front())) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // Goes through the name one component at a time: "a/../b" is refused at its second, while
    // "a..b" passes because only a whole component is compared. The <= allows an empty last
    // component, as in "a/".
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string_view assetFolderOf(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash + 1);
}

std::string siblingAssetName(std::string_view dataFile, std::string_view reference) {
    const std::string_view folder = assetFolderOf(dataFile);
    const std::size_t slash = reference.find_last_of("/\\");
    if (slash == std::string_view::npos) return std::string(folder) + std::string(reference);
    // The reference already names the data file's folder: "Sounds/a.png" in "Sounds/a.plist" must
    // not become "Sounds/Sounds/a.png".
    if (reference.substr(0, slash + 1) == folder) return std::string(reference);
    // A data file at the top has no folder to compare with, so a safe relative reference such as
    // "img/a.png" keeps its folder.
    if (folder.empty() && isSafeAssetName(reference)) return std::string(reference);
    // For "Sounds/a.plist", the reference "C:\art\a.png" becomes "Sounds/a.png".
    return std::string(folder) + std::string(reference.substr(slash + 1));
}

void AssetSource::setSearchPath(std::vector<std::string> folders) {
    folders_ = std::move(folders);
    // Names that failed in the old folders may be logged again for the new ones.
    reported_.clear();
}

std::optional<std::string> AssetSource::resolve(std::string_view name) const {
    if (!isSafeAssetName(name)) {
        log(kTag, "refused asset name " + quotedName(name) +
                      ": names must be relative and stay inside the asset folders");
        return std::nullopt;
    }
    return findIn(folders_, name);
}

std::optional<std::vector<std::uint8_t>> AssetSource::readQuietly(
    const std::vector<std::string>& folders, std::string_view name) {
    if (!isSafeAssetName(name)) return std::nullopt;
    const std::optional<std::string> path = findIn(folders, name);
    return path ? readWhole(*path) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> AssetSource::read(std::string_view name) {
    const bool reported = std::find(reported_.begin(), reported_.end(), name) != reported_.end();
    auto report = [&](const std::string& text) {
        if (reported) return;
        reported_.emplace_back(name);
        log(kTag, text);
    };
    // Checked here although resolve() checks too: resolve() logs at each call, while this refusal
    // is logged once per name.
    if (!isSafeAssetName(name)) {
        report("refused asset name " + quotedName(name) +
               ": names must be relative and stay inside the asset folders");
        return std::nullopt;
    }
    const std::optional<std::string> path = resolve(name);
    if (!path) {
        std::string folders;
        for (const std::string& folder : folders_) {
            folders += folders.empty() ? "" : ", ";
            folders += quotedName(folder);
        }
        report("asset file not found: " + quotedName(name) + " (searched " +
               (folders.empty() ? std::string("no folders") : folders) + ")");
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes = readWhole(*path);
    if (!bytes) {
        report("could not read asset file " + quotedName(name) + " at " + quotedName(*path));
        return std::nullopt;
    }
    return bytes;
}

}  // namespace engine
