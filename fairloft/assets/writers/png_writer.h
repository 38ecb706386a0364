#pragma once

#include <string>
#include <vector>

// Encodes PNG files over libpng, for tests, benchmarks and the game data.
class png_writer
{
public:
    struct options
    {
        int colourType = 2;      // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
        int bitDepth = 8;
        bool interlaced = false;
        // For RGB: a transparency chunk naming this 0xRRGGBB colour, when >= 0.
        long transparentRgb = -1;
    };

    // Pixels row by row as bytes of the colour type and depth (16-bit
    // samples big-endian; palette: one index byte per pixel, and the
    // palette as RGB triples). Returns the file's bytes, empty on failure.
    static std::string Encode(int width, int height, const std::vector<unsigned char>& pixels,
                              const options& how, const std::vector<unsigned char>& palette = {});
    // 8-bit RGB (3 bytes a pixel) or RGBA (4).
    static std::string EncodeRgb(int width, int height, const std::vector<unsigned char>& rgb);
    static std::string EncodeRgba(int width, int height, const std::vector<unsigned char>& rgba);

    static bool WriteFile(const std::string& path, const std::string& bytes);
};
