// Writes pictures as PNG files: 8-bit RGBA, no interlacing. Used by the build (the icons of the
// desktop's icon theme) and by tests and tools that keep screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `rgba` holds width * height pixels, rows from the top, four bytes each in the order red,
// green, blue, alpha. False, with nothing left at `path`, when the file cannot be written whole.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// The same as bytes.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);

// Reads back what WritePng writes (8-bit RGBA or RGB, no interlacing); false for anything else.
bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba);
