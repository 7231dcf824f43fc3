// zarvex-render --screenshot, given the shipped module: the file holds exactly what
// the module's editor shows when it opens with the chosen program (read through
// the tests' build of the module).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "editor/HeadlessAccess.h"
#include "render/CommandLine.h"

namespace
{

// The PNG as 0xRRGGBB values; empty when it cannot be read.
std::vector<uint32_t> readRgb(const std::string& path, int& width, int& height)
{
    std::vector<uint32_t> out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return out;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        out.push_back(static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 |
                      bytes[i + 2]);
    return out;
}

// What the module's editor shows after the program switch (and a change of Wet
// to a normalised wet, when not negative), as 0xRRGGBB.
std::vector<uint32_t> shownPixels(int program, float wet = -1.0f)
{
    hostlib::PluginHost host;
    EXPECT_TRUE(host.start(host_support::modulePath())) << host.error();
    host.setProgram(program);
    if (wet >= 0.0f)
        host.setParameter(3, wet);
    host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessUseMemoryFrame);
    EXPECT_EQ(host.dispatch(effEditOpen), 1);
    host.dispatch(effEditIdle);
    HeadlessPixels p{};
    EXPECT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessGetPixels, &p), 1);
    std::vector<uint32_t> out;
    for (int32_t i = 0; p.pixels && i < p.width * p.height; ++i)
        out.push_back(p.pixels[i] & 0xFFFFFFu);
    host.dispatch(effEditClose);
    return out;
}

std::string outputPath(const char* name)
{
    return std::string(ZARVEX_TEST_OUTPUT_DIR) + "/" + name;
}

int run(const std::vector<std::string>& args, std::string& err)
{
    std::vector<const char*> argv{"zarvex-render"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, errors;
    int code = render::runCommandLine(static_cast<int>(argv.size()), argv.data(), out, errors);
    err = errors.str();
    return code;
}

TEST(Screenshot, HoldsTheEditorAsItOpensWithTheProgram)
{
    for (int program : {0, 4})
    {
        const std::string path = outputPath(("editor-" + std::to_string(program) + ".png").c_str());
        std::remove(path.c_str());
        std::string err;
        ASSERT_EQ(run({"--plugin", ZARVEX_SHIPPED_MODULE_PATH, "--program", std::to_string(program),
                       "--screenshot", path},
                      err),
                  0)
            << err;
        int width = 0, height = 0;
        std::vector<uint32_t> file = readRgb(path, width, height);
        EXPECT_EQ(width, 189);
        EXPECT_EQ(height, 250);
        EXPECT_EQ(file, shownPixels(program)) << "program " << program;
    }
}

// Values set on the command line are in the picture, not only the program's.
TEST(Screenshot, ShowsTheValuesSetOnTheCommandLine)
{
    const std::string path = outputPath("editor-wet.png");
    std::remove(path.c_str());
    std::string err;
    ASSERT_EQ(run({"--plugin", ZARVEX_SHIPPED_MODULE_PATH, "--program", "2", "--set", "Wet=25",
                   "--screenshot", path},
                  err),
              0)
        << err;
    int width = 0, height = 0;
    std::vector<uint32_t> file = readRgb(path, width, height);
    EXPECT_EQ(file, shownPixels(2, 0.25f));
    EXPECT_NE(file, shownPixels(2));
}

// The README's pictures, made with the editor as it opens: 100 % as it looked
// before the larger scales came (they left it unchanged), and 200 %. The text is
// DejaVu Sans through FreeType at build time; another font file would show here.
TEST(Screenshot, EqualsTheCommittedPicturesAtOneAndTwo)
{
    const struct
    {
        const char* scale;
        const char* picture;
        int width, height;
    } cases[] = {{"1", "editor.png", 189, 250}, {"2", "editor@2x.png", 378, 500}};
    for (const auto& c : cases)
    {
        const std::string path = outputPath((std::string("readme-") + c.scale + ".png").c_str());
        std::remove(path.c_str());
        std::string err;
        ASSERT_EQ(
            run({"--plugin", ZARVEX_SHIPPED_MODULE_PATH, "--scale", c.scale, "--screenshot", path}, err), 0)
            << err;
        int width = 0, height = 0, committedWidth = 0, committedHeight = 0;
        const std::vector<uint32_t> shot = readRgb(path, width, height);
        const std::vector<uint32_t> committed =
            readRgb(std::string(ZARVEX_DOCS_DIR) + "/" + c.picture, committedWidth, committedHeight);
        ASSERT_EQ(committed.size(), size_t(c.width) * c.height) << c.picture;
        EXPECT_EQ(width, c.width) << c.scale;
        EXPECT_EQ(height, c.height) << c.scale;
        EXPECT_TRUE(shot == committed)
            << "the screenshot at " << c.scale << " differs from docs/" << c.picture;
    }
}

TEST(Screenshot, AnUnwritableFileIsAnError)
{
    std::string err;
    EXPECT_EQ(
        run({"--plugin", ZARVEX_SHIPPED_MODULE_PATH, "--screenshot", outputPath("no-such-dir/editor.png")},
            err),
        1);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
}

} // namespace
