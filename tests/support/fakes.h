// The system as the tests fake it: existence tests that answer from a rule or a set, and a
// shell that notes what it is asked for. Shared by the unit tests, the fuzz targets and the
// benchmarks.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/checks.h"
#include "core/type_icons.h"

namespace sonvista::support {

// No file exists; nothing is noted, so any number of questions costs nothing.
class NoFiles final : public FileChecker {
  public:
    bool Exists(const std::u16string&) override { return false; }
};

// The files of a set exist, and nothing else. Every question is noted in the order it comes,
// from any thread; read them once the load is over.
class FileSet final : public FileChecker {
  public:
    explicit FileSet(std::set<std::u16string> files = {},
                     std::optional<bool> network = std::nullopt)
        : files_(std::move(files)), network_(network) {}
    bool Exists(const std::u16string& location) override {
        const std::lock_guard lock(mutex_);
        asked.push_back(location);
        return files_.count(location) != 0;
    }
    // Whether the playlist lies on another machine: as told, or else as its path says.
    bool OnNetwork(const std::u16string& path) override {
        return network_ ? *network_ : FileChecker::OnNetwork(path);
    }
    std::vector<std::u16string> asked;

  private:
    std::set<std::u16string> files_;
    std::optional<bool> network_;
    std::mutex mutex_;
};

// The shell: notes each new type's file and the icon index it was handed, and adds `step` to
// that index, so that its passing from one lookup to the next shows. Asked only from the
// loading thread.
class Shell final : public TypeIcons {
  public:
    struct Call {
        std::u16string location;
        std::uint16_t index;
        bool operator==(const Call&) const = default;
    };
    explicit Shell(unsigned adds = 0) : step(adds) {}
    bool AppendIconFor(const std::u16string& location, std::uint16_t& iconIndex) override {
        calls.push_back({location, iconIndex});
        iconIndex = static_cast<std::uint16_t>(iconIndex + step);
        return true;
    }
    unsigned step;
    std::vector<Call> calls;
};

}  // namespace sonvista::support
