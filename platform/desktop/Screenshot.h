#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hm {

// An RGBA picture, 8 bits a channel, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Writes a PNG file (written beside the target, then moved into place, so a failed write never
// leaves half a file). False with a message when it cannot.
bool writePng(const std::string& path, const Picture& picture, std::string& error);
// Reads a PNG file as RGBA.
bool readPng(const std::string& path, Picture& picture, std::string& error);
// Decodes PNG bytes held in memory as RGBA.
bool decodePng(std::span<const unsigned char> bytes, Picture& picture, std::string& error);

// Statistics of a picture's brightness (0..255 luma): tests tell a drawn frame from a blank one.
struct PictureStats {
    double meanLuma = 0;
    double lumaVariance = 0;
    int distinctColors = 0;  // of up to a few thousand, counted on 5-bit channels
};
PictureStats measurePicture(const Picture& picture);
// Share of pixels (0..1) whose colour differs by more than threshold (0..255 on any channel).
double differingShare(const Picture& a, const Picture& b, int threshold = 8);

}  // namespace hm
