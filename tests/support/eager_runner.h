// Runs the existence tests on the loading thread, each publish's new rows the moment they are
// published: as workers that keep up with the scan would, and in file order. Shared by the unit
// tests and the fuzz targets.
#pragma once

#include <cstddef>
#include <functional>

#include "core/playlist.h"

namespace sonvista::support {

class EagerRunner final : public CheckRunner, RowFeed {
  public:
    void Run(const std::function<void(RowFeed&)>& produce, const Test& test) override {
        test_ = &test;
        tested_ = 0;
        produce(*this);
    }
    void Publish(std::size_t count) override {
        if (count > tested_) (*test_)(tested_, count);
        tested_ = count;
    }

  private:
    const Test* test_ = nullptr;
    std::size_t tested_ = 0;
};

}  // namespace sonvista::support
