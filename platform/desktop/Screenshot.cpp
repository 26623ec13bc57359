/*
 * Moves pictures between memory and PNG through libpng's simplified API, and measures or compares
 * their pixels. Both readers take the header first, size the buffer from it and then decode into
 * tightly packed RGBA rows. The measuring functions index those bytes by width and height, so they
 * need a buffer that matches its stated size.
 */
#include "platform/desktop/Screenshot.h"

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace hm {

bool writePng(const std::string& path, const Picture& picture, std::string& error) {
    // libpng gets only a pointer and reads as far as the size tells it, so the length must match
    // exactly: 2 by 2 pixels need 16 bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4) {
        error = "no picture to write";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    // A pipe or a device (/dev/stdout, /dev/null) is written straight into: moving a finished file
    // into its place would replace the device itself for a program run as root.
    struct stat info {};
    // A path that does not exist yet makes stat fail and so takes the same route as a regular
    // file.
    const bool intoPlace = !(::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode));
    // The temporary name stays in the target's directory, so the rename does not have to cross
    // file systems.
    const std::string target = intoPlace ? path + ".part" : path;
    if (!png_image_write_to_file(&image, target.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
        error = "cannot write " + path + ": " + image.message;
        if (intoPlace) std::remove(target.c_str());
        return false;
    }
    if (intoPlace && std::rename(target.c_str(), path.c_str()) != 0) {
        error = "cannot move the picture into place at " + path;
        std::remove(target.c_str());
        return false;
    }
    return true;
}

bool readPng(const std::string& path, Picture& picture, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read " + path + ": " + image.message;
        return false;
    }
    // Must be set before the buffer is sized: PNG_IMAGE_SIZE depends on the format, and libpng
    // converts the file's own layout to it.
    image.format = PNG_FORMAT_RGBA;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        error = "cannot decode " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool decodePng(std::span<const unsigned char> bytes, Picture& picture, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("cannot read the picture: ") + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // The caller's picture is overwritten from here on, so a failure while decoding does not leave
    // its old content.
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        error = std::string("cannot decode the picture: ") + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

PictureStats measurePicture(const Picture& picture) {
    PictureStats stats;
    const size_t count = size_t(picture.width) * size_t(picture.height);
    if (count == 0) return stats;
    double sum = 0, sumSquares = 0;
    std::unordered_set<uint32_t> colors;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &picture.rgba[i * 4];
        double luma = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        sum += luma;
        sumSquares += luma * luma;
        // Stops growing at 4096 entries to bound the memory. The key packs the top five bits of
        // each channel: (255, 8, 0) gives 31, 1, 0 and so 31776. Alpha is ignored.
        if (colors.size() < 4096)
            colors.insert(uint32_t(p[0] >> 3) << 10 | uint32_t(p[1] >> 3) << 5 | uint32_t(p[2] >> 3));
    }
    stats.meanLuma = sum / double(count);
    // Mean of the squares less the square of the mean: half black and half white gives 32512.5 -
    // 16256.25 = 16256.25, a single flat colour about 0.
    stats.lumaVariance = sumSquares / double(count) - stats.meanLuma * stats.meanLuma;
    stats.distinctColors = int(colors.size());
    return stats;
}

double differingShare(const Picture& a, const Picture& b, int threshold) {
    // Pictures of different sizes count as wholly different.
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 1;
    const size_t count = size_t(a.width) * size_t(a.height);
    if (count == 0) return 0;
    size_t differing = 0;
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[i * 4 + size_t(c)]) - int(b.rgba[i * 4 + size_t(c)])) > threshold) {
                // One channel past the threshold is enough, and the break keeps a pixel from
                // counting twice. A difference equal to the threshold does not count.
                ++differing;
                break;
            }
    return double(differing) / double(count);
}

}  // namespace hm
