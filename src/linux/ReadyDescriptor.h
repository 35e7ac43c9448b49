#pragma once

namespace lnx {

// A descriptor that is always readable, for a line whose pollDescriptor() must wake an
// idle wait at once because it already holds received bytes the descriptor no longer
// shows. Made once per process and never read, so it stays readable.
int alwaysReadableDescriptor();

} // namespace lnx
