/*
 * Checks a toolbar strip, a bitmap holding equally wide pictures side by side, and returns one
 * text per fault, so an empty result means it passed. A strip that does not load or has the wrong
 * size ends the check at once, because the pixel lookups rely on the exact size; the checks of the
 * pictures themselves collect all their faults.
 */
#include "kv/testing/pictures.h"

#include <set>

#include "kv/ui/gdi.h"

namespace kvtest {

std::vector<std::string> ToolbarStripFaults(int bitmapId, int count, int width, int height, int minDiffer)
{
    const std::string strip = "strip " + std::to_string(bitmapId);
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(static_cast<UINT>(bitmapId))) return {strip + ": does not load"};
    const CSize size = bitmap.GetSize();
    if (size.cx != count * width || size.cy != height)
        return {strip + ": " + std::to_string(size.cx) + " x " + std::to_string(size.cy) + " pixels instead of " +
                std::to_string(count * width) + " x " + std::to_string(height)};
    std::vector<DWORD> bits(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
    bitmap.GetBitmapBits(static_cast<DWORD>(bits.size() * sizeof(DWORD)), bits.data());
    // With pictures 16 wide, picture 2 starts at column 32 of each row. The mask drops the top
    // byte, so only the colour is compared.
    auto pixel = [&](int picture, int x, int y) {
        return bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.cx) +
                    static_cast<std::size_t>(picture * width + x)] &
               0xFFFFFFu;
    };
    std::vector<std::string> faults;
    constexpr DWORD face = 0xC0C0C0u;
    for (int i = 0; i < count; ++i) {
        std::set<DWORD> colours;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixel(i, x, y) != face) colours.insert(pixel(i, x, y));
        // Face pixels were left out of the set, so a blank picture counts 0 colours and a picture
        // needs three besides the face to pass.
        if (colours.size() <= 2)
            faults.push_back(strip + ": picture " + std::to_string(i) + " has " + std::to_string(colours.size()) +
                             " colours");
        for (int j = 0; j < i; ++j) {
            int differ = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) differ += pixel(i, x, y) != pixel(j, x, y);
            if (differ < minDiffer)
                faults.push_back(strip + ": pictures " + std::to_string(j) + " and " + std::to_string(i) +
                                 " differ in " + std::to_string(differ) + " pixels only");
        }
    }
    return faults;
}

}  // namespace kvtest
