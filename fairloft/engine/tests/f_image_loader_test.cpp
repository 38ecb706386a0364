#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

#include "f_image.h"
#include "f_image_loader.h"
#include "f_image_png.h"
#include "f_surface.h"
#include "png_writer.h"
#include "test_files.h"
#include "test_pixels.h"
#include "test_screen.h"

namespace {

// A picture large enough that its decoding is still running when the test
// asks: rows of a gradient, so that every row differs.
std::string Gradient(int width, int height)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x ^ y);
            p[3] = static_cast<unsigned char>(x + y);
        }
    return png_writer::EncodeRgba(width, height, rgba);
}

} // namespace

TEST(ImageLoaderTest, TakesTheSamePictureAsAReadOnTheCallingThread)
{
    test_folder folder;
    const std::string path = folder.Write("g.png", Gradient(640, 480));
    f_image_loader loader(test_screen::GetDisplay(), path.c_str());
    EXPECT_STREQ(loader.GetName(), path.c_str());

    f_image_png direct(test_screen::GetDisplay());
    ASSERT_EQ(direct.Read(path.c_str()), f_resource_ok);

    f_resource_result r = f_resource_wrong_state;
    std::unique_ptr<f_image> taken(loader.Take(r));
    ASSERT_EQ(r, f_resource_ok);
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(loader.IsDone());
    ASSERT_EQ(taken->GetWidth(), 640);
    ASSERT_EQ(taken->GetHeight(), 480);
    int wrong = 0;
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) {
            wrong += GetPixel(taken->GetSurface(), x, y) != GetPixel(direct.GetSurface(), x, y);
            wrong += taken->GetAlpha()[y * 640 + x] != direct.GetAlpha()[y * 640 + x];
        }
    EXPECT_EQ(wrong, 0);

    // Taken once only.
    EXPECT_EQ(loader.Take(r), nullptr);
    EXPECT_EQ(r, f_resource_wrong_state);
}

TEST(ImageLoaderTest, FailuresComeBackAsResultsWithoutStoppingTheProgram)
{
    test_folder folder;
    png_writer::options grey;
    grey.colourType = 0;
    struct
    {
        const char* what;
        std::string path;
        f_resource_result result;
    } const cases[] = {
        {"missing", folder.Path("absent.png"), f_resource_not_found},
        {"not a PNG", folder.Write("x.png", "GIF89a and more bytes than a header"), f_resource_bad_format},
        // The reader on the game's thread stops the program for this one.
        {"grey", folder.Write("grey.png", png_writer::Encode(2, 1, {0, 200}, grey)), f_resource_bad_format},
        {"a name past the limit", std::string(f_image_loader::kMaxName + 1, 'a'), f_resource_bad_argument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f_image_loader loader(test_screen::GetDisplay(), c.path.c_str());
        f_resource_result r = f_resource_ok;
        EXPECT_EQ(loader.Take(r), nullptr);
        EXPECT_EQ(r, c.result);
    }
}

TEST(ImageLoaderTest, ALoaderDeletedUntakenWaitsAndFreesItsPicture)
{
    test_folder folder;
    const std::string path = folder.Write("g.png", Gradient(512, 512));
    // Deleted at once, while the thread may still decode; ASan and the
    // thread's join show a fault.
    for (int i = 0; i < 3; i++)
        f_image_loader(test_screen::GetDisplay(), path.c_str());
    f_image_loader done(test_screen::GetDisplay(), path.c_str());
    f_resource_result r = f_resource_ok;
    delete done.Take(r);
    EXPECT_EQ(r, f_resource_ok);
}

TEST(ImageLoaderDeathTest, AProgramEndingWhileALoaderRunsEndsWithItsOwnCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_folder folder;
    const std::string path = folder.Write("g.png", Gradient(1024, 1024));
    EXPECT_EXIT(
        {
            new f_image_loader(test_screen::GetDisplay(), path.c_str());
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

namespace {

// Holds the process to its present address space and a little more, then
// has big decoded ahead and small read here: reports what came back and
// ends the process with 0.
[[noreturn]] void DecodeWithoutMemory(const std::string& big, const std::string& small)
{
    f_display* display = test_screen::GetDisplay();
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{40} << 20);
    setrlimit(RLIMIT_AS, &limit);
    f_image_loader loader(display, big.c_str());
    f_resource_result r = f_resource_ok;
    f_image* taken = loader.Take(r);
    f_image_png after(display);
    std::fprintf(stderr, "taken %d, result %d, then %d\n", taken != nullptr, r, after.Read(small.c_str()));
    std::exit(0);
}

} // namespace

TEST(ImageLoaderDeathTest, APictureWithoutMemoryIsAResultForTheTaker)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool kSanitized = true;
#else
    constexpr bool kSanitized = false;
#endif
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' shadow memory needs an unlimited address space";
    // The 64 MiB of a 4096 x 4096 picture cannot be had: the decoding's
    // thread hands that back, and the program goes on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_folder folder;
    const std::vector<unsigned char> grey(size_t{4096} * 4096 * 4, 200);
    const std::string big = folder.Write("big.png", png_writer::EncodeRgba(4096, 4096, grey));
    const std::string small = folder.Write("small.png", Gradient(16, 16));
    EXPECT_EXIT(DecodeWithoutMemory(big, small), ::testing::ExitedWithCode(0), "taken 0, result 103, then 0");
}
