// Runs the existence checks on the loading thread, each publish's new rows the moment they are
// published: as workers that keep up with the scan would, and in file order. Shared by the unit
// tests and the fuzz targets.
#pragma once

#include <cstddef>
#include <functional>

#include "core/playlist.h"

namespace sonvista::support {

class EagerRunner final : public CheckRunner, RowFeed {
  public:
    using CheckRunner::Run;
    void Run(const std::function<void(RowFeed&)>& produce, const Check& check,
             CheckRun& run) override {
        check_ = &check;
        checked_ = 0;
        run.peakWorkers = 1;
        produce(*this);
    }
    void Publish(std::size_t count) override {
        if (count > checked_) (*check_)(checked_, count);
        checked_ = count;
    }

  private:
    const Check* check_ = nullptr;
    std::size_t checked_ = 0;
};

}  // namespace sonvista::support
