// Runs the existence tests on the loading thread, each row the moment it is published: as
// workers that keep up with the scan would, and in file order. Shared by the unit tests and the
// fuzz targets.
#pragma once

#include <cstddef>
#include <functional>

#include "core/playlist.h"

namespace sonvista::support {

class EagerRunner final : public ProbeRunner, RowFeed {
  public:
    void Run(const std::function<void(RowFeed&)>& produce,
             const std::function<void(std::size_t)>& test) override {
        test_ = &test;
        tested_ = 0;
        produce(*this);
    }
    void Publish(std::size_t count) override {
        for (; tested_ < count; ++tested_)
            (*test_)(tested_);
    }

  private:
    const std::function<void(std::size_t)>* test_ = nullptr;
    std::size_t tested_ = 0;
};

}  // namespace sonvista::support
