#pragma once
#include <cstdint>
#include <string>

#include "linux/line/LineWaitInterrupted.h"

namespace lnx {

// The TCP ends of a line. Each returns an open descriptor or throws std::runtime_error
// naming the address; a wait throws LineWaitInterrupted when interruptFd (-1: none)
// becomes readable first.
int listenOn(const std::string& host, uint16_t port); // SO_REUSEADDR, backlog 1
uint16_t localPort(int socketFd);
// Takes one connection and closes the listening socket, whatever the outcome.
int acceptOne(int listenFd, int interruptFd, std::string* peer = nullptr);
int connectTo(const std::string& host, uint16_t port, int interruptFd);

} // namespace lnx
