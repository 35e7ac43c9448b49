#pragma once

namespace sim {

// Which serial driver answers INT 14h on a simulated machine.
enum class Int14Driver { None, Fossil, ExtInt14 };

} // namespace sim
