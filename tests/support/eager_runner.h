// Runs the existence checks on the loading thread, each publish's new rows the moment they are
// published: as workers that keep up with the scan would, and in file order. Shared by the unit
// tests and the fuzz targets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

#include "core/playlist.h"

namespace sonvista::support {

class EagerRunner final : public CheckRunner, RowFeed {
  public:
    // `batch`: the most rows a batch takes, as the threaded runner's are one row each while
    // checks wait; 0 takes what each publishing adds.
    explicit EagerRunner(std::size_t batch = 0) : batch_(batch) {}
    using CheckRunner::Run;
    void Run(const std::function<void(RowFeed&)>& produce, const Check& check,
             CheckRun& run) override {
        check_ = &check;
        checked_ = 0;
        run.peakWorkers = 1;
        produce(*this);
    }
    void Publish(std::size_t count) override {
        while (checked_ < count) {
            const std::size_t last = batch_ == 0 ? count : std::min(count, checked_ + batch_);
            (*check_)(checked_, last);
            checked_ = last;
        }
    }

  private:
    const std::size_t batch_;
    const Check* check_ = nullptr;
    std::size_t checked_ = 0;
};

}  // namespace sonvista::support
