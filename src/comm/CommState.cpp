/*
 * Defines CommState's constructor and destructor where UartDriver and AccessMethod are complete
 * types.
 */
#include "state/CommState.h"

#include "comm/AccessMethod.h"
#include "comm/UartDriver.h"

namespace door {

CommState::CommState() = default;
CommState::~CommState() = default;

} // namespace door
