#pragma once

namespace pc {

// Which serial driver answers INT 14h: a FOSSIL driver on the UART ports, the extended
// driver on the ports above 8, or none.
enum class Int14Driver { None, Fossil, Extended };

} // namespace pc
