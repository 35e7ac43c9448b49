// gm_dt10-desk: the sysop's desk as a program of its own, run by `gm_dt10 desk`.
#include <string>
#include <vector>

#include "app/desk/RunDesk.h"

int main(int argc, char** argv) {
  return lnx::desk::runDesk(std::vector<std::string>(argv + 1, argv + argc));
}
