#pragma once
#include <cstdint>

// Register offsets from the UART's base address and their bits (8250/16450 data sheet).
namespace pc::uart {

constexpr uint16_t kData = 0;            // RBR (read) / THR (write); DLL with DLAB
constexpr uint16_t kInterruptEnable = 1; // IER; DLM with DLAB
constexpr uint16_t kInterruptId = 2;     // IIR (read)
constexpr uint16_t kLineControl = 3;     // LCR
constexpr uint16_t kModemControl = 4;    // MCR
constexpr uint16_t kLineStatus = 5;      // LSR
constexpr uint16_t kModemStatus = 6;     // MSR
constexpr uint16_t kScratch = 7;         // SCR (16450)
constexpr uint16_t kRegisterCount = 8;

constexpr uint8_t kIerNone = 0x00;
constexpr uint8_t kIerReceivedData = 0x01;
constexpr uint8_t kIerThrEmpty = 0x02;
constexpr uint8_t kIerLineStatus = 0x04;
constexpr uint8_t kIerModemStatus = 0x08;
constexpr uint8_t kIerWritable = 0x0F;

constexpr uint8_t kIirNone = 0x01; // no interrupt pending
constexpr uint8_t kIirModemStatus = 0x00;
constexpr uint8_t kIirThrEmpty = 0x02;
constexpr uint8_t kIirReceivedData = 0x04;

constexpr uint8_t kLcrDivisorLatch = 0x80; // DLAB

constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut1 = 0x04;
constexpr uint8_t kMcrOut2 = 0x08; // gates the interrupt output onto the PC's bus
constexpr uint8_t kMcrLoop = 0x10;
constexpr uint8_t kMcrWritable = 0x1F;

constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrTransmitterEmpty = 0x40;

constexpr uint8_t kMsrDeltaCts = 0x01;
constexpr uint8_t kMsrDeltaDsr = 0x02;
constexpr uint8_t kMsrTrailingRi = 0x04;
constexpr uint8_t kMsrDeltaDcd = 0x08;
constexpr uint8_t kMsrDeltas = 0x0F;
constexpr uint8_t kMsrCts = 0x10;
constexpr uint8_t kMsrDsr = 0x20;
constexpr uint8_t kMsrRi = 0x40;
constexpr uint8_t kMsrDcd = 0x80;
constexpr uint8_t kMsrLines = kMsrCts | kMsrDsr | kMsrRi | kMsrDcd;

} // namespace pc::uart
