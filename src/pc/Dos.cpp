#include "pc/Dos.h"
