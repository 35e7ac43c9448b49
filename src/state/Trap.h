#pragma once

namespace door {

// Which error trap catches a failure at this stage of the run.
enum class Trap { None, Config, General };

} // namespace door
