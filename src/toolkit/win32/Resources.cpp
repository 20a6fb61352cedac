// The executable's pictures: the XPM text of the artwork, compiled in (toolkit/ResourceTable.h),
// read into 32-bit bitmaps; and its cursors, which are resources of the executable proper.
#include "toolkit/Resources.h"

#include "toolkit/ResourceTable.h"
#include "toolkit/win32/Peers.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

namespace toolkit {

namespace {

const char *const *FindXpm(std::string_view name)
{
    for (const TResource &resource : ResourceTable())
        if (name == resource.Name)
            return resource.Xpm;
    return nullptr;
}

// An XPM colour: "#RRGGBB" or "None"; 0xAARRGGBB, alpha 0 for None.
std::uint32_t XpmColour(std::string_view line, std::size_t charsPerPixel)
{
    const std::size_t key = line.find(" c ", charsPerPixel);
    if (key == std::string_view::npos)
        return 0;
    std::string_view value = line.substr(key + 3);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    unsigned rgb = 0;
    if (value.size() >= 7 && value[0] == '#' && std::sscanf(value.data() + 1, "%6x", &rgb) == 1)
        return 0xFF000000u | rgb;
    return 0; // None, or a colour name we do not know: transparent
}

} // namespace

TPicture::~TPicture()
{
    if (bitmap)
        DeleteObject(bitmap);
}

std::unique_ptr<TPicture> LoadPicture(const std::string &name, int pixelsPerInch, bool transparent)
{
    int scale = 1;
    const char *const *xpm = nullptr;
    if (pixelsPerInch > 96 && (xpm = FindXpm(name + "@2x")))
        scale = 2;
    else
        xpm = FindXpm(name);
    if (!xpm)
        return nullptr;
    int width = 0, height = 0, colours = 0, charsPerPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &charsPerPixel) != 4 ||
        width <= 0 || height <= 0 || colours <= 0 || charsPerPixel <= 0)
        return nullptr;
    std::map<std::string_view, std::uint32_t> palette;
    for (int i = 0; i < colours; ++i) {
        const std::string_view line = xpm[1 + i];
        palette[line.substr(0, std::size_t(charsPerPixel))] =
            XpmColour(line, std::size_t(charsPerPixel));
    }
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const std::string_view row = xpm[1 + colours + y];
        for (int x = 0; x < width; ++x) {
            const auto found = palette.find(
                row.substr(std::size_t(x * charsPerPixel), std::size_t(charsPerPixel)));
            pixels[std::size_t(y * width + x)] = found != palette.end() ? found->second : 0;
        }
    }
    if (transparent) {
        const std::uint32_t key = pixels[std::size_t((height - 1) * width)];
        for (std::uint32_t &pixel : pixels)
            if (pixel == key)
                pixel = 0;
    }

    auto picture = std::make_unique<TPicture>();
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    picture->bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!picture->bitmap)
        return nullptr;
    // Alpha is 0 or 255, so the premultiplied pixels are the pixels themselves, transparent
    // ones black.
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(std::uint32_t));
    picture->width = width;
    picture->height = height;
    picture->scale = scale;
    return picture;
}

// The real user32 LoadCursorA, on a resource of the executable itself.
HCURSOR LoadCursorA(const char *name)
{
    ::HCURSOR handle = ::LoadCursorA(GetModuleHandleW(nullptr), name);
    if (!handle)
        return nullptr;
    return std::make_shared<const TCursorPeer>(handle);
}

} // namespace toolkit
