#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

// Field access in the host's record images: little-endian two's complement integers and
// fixed-width texts at any byte offset (several fields sit at odd offsets), built byte by
// byte so that no alignment or host byte order is assumed. Bytes beyond the end of the
// image read as zero; writes beyond the end first extend the image with zero bytes.

uint8_t readByte(std::string_view bytes, std::size_t offset);
int16_t readInt16(std::string_view bytes, std::size_t offset);
int32_t readInt32(std::string_view bytes, std::size_t offset);
// The `width` bytes at `offset`, exactly as stored.
std::string readText(std::string_view bytes, std::size_t offset, std::size_t width);

void writeByte(std::string& bytes, std::size_t offset, uint8_t value);
void writeInt16(std::string& bytes, std::size_t offset, int16_t value);
void writeInt32(std::string& bytes, std::size_t offset, int32_t value);
// Exactly `width` bytes: the text cut to the width or padded with spaces.
void writeText(std::string& bytes, std::size_t offset, std::size_t width, std::string_view text);

// The record image of exactly `length` bytes: cut, or padded with zero bytes as a short
// read of a record file would be.
std::string recordImage(std::string_view bytes, std::size_t length);

} // namespace door
