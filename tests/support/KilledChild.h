#pragma once
// A door killed as a BBS kills one after its hang-up grace: a forked child makes what a
// door leaves while it runs, says so, and gets SIGKILL. Every wait is bounded.
#include <functional>
#include <string>

namespace testdoor {

// Runs `make` in a child, which hands its result (one line) back and waits; the child is
// then killed with SIGKILL and reaped. The line; empty when the child failed or did not
// answer, or was not ended by the SIGKILL, within the bound.
std::string madeByAKilledChild(const std::function<std::string()>& make);

} // namespace testdoor
