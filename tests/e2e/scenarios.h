// The scenarios the driver can run, each a function of its own (listed in scenario_list.h).
#pragma once

namespace e2e {

#define E2E_SCENARIO(name, function, groups) void function();
#include "scenario_list.h"
#undef E2E_SCENARIO

}  // namespace e2e
