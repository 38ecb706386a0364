// Seeded, bounded mutation runs over the engine's readers of outside bytes:
// the tar archive ("tar"), the PNG reader ("png"), the TrueType reader
// ("ttf") and the 3DS reader ("3ds"). Built with AddressSanitizer and
// UndefinedBehaviorSanitizer.
//
// engine_fuzz <target> [seed] [inputs] [seconds]

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "MutationRun.h"
#include "f_display.h"
#include "f_font.h"
#include "f_image_png.h"
#include "f_resource.h"
#include "f_resource_archive.h"
#include "f_scene_3ds.h"
#include "f_surface.h"
#include "model3ds_writer.h"
#include "png_writer.h"
#include "tar_writer.h"
#include "test_models.h"

namespace {

using testkit::Bytes;

std::string gFile; // every input is read back from this file by name

// Every target reads its input back through gFile, so a file that cannot be opened stops the whole
// run.
void WriteInput(const Bytes& input)
{
    FILE* f = std::fopen(gFile.c_str(), "wb");
    if (!f) {
        std::perror(gFile.c_str());
        std::exit(1);
    }
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
}

// Every member found is read whole in pieces, with seeks around its ends.
bool ReadArchive(const Bytes& input)
{
    WriteInput(input);
    f_resource_archive archive;
    // An archive that fails to open still counts as handled and returns true.
    if (archive.Open(gFile.c_str()) != f_resource_ok)
        return true;
    // The names mix members in the seeds, one that matches a seed member ("b.png") only with the
    // case changed, and one in no seed, so both found and not-found paths run.
    for (const char* name : {"a", "B.PNG", "folder", "font.ttf", "missing"}) {
        f_resource member;
        if (archive.OpenResource(name, &member) != f_resource_ok)
            continue;
        char buffer[4096];
        int64_t left = member.GetLength();
        while (left > 0) {
            // Reads at most a buffer's worth at a time, down to the bytes left.
            unsigned long n = left < 4096 ? static_cast<unsigned long>(left) : 4096;
            if (member.Read(buffer, n) != f_resource_ok)
                break;
            left -= static_cast<int64_t>(n);
        }
        // After the loop the member sits at its end, so this read asks for a byte beyond it; the
        // seeks then aim one past each end. The results are ignored: only what happens during the
        // calls matters.
        member.Read(buffer, 1);
        member.Seek(f_resource_from_end, 1);
        member.Seek(f_resource_from_start, -1);
        int at;
        member.Tell(at);
    }
    return true;
}

// A header that asks for the orderly stop (not 8-bit RGB or RGBA) is
// skipped: that stop has its own test.
bool AsksForTheStop(const Bytes& input)
{
    // Offset 12 is the first chunk's type, after the 8-byte PNG signature and the 4-byte length;
    // bytes 24 and 25 are IHDR's bit depth and colour type. Input too short for these is not
    // skipped.
    if (input.size() < 26 || input.compare(12, 4, "IHDR") != 0)
        return false;
    const int depth = static_cast<unsigned char>(input[24]);
    const int colourType = static_cast<unsigned char>(input[25]);
    return depth != 8 || (colourType != 2 && colourType != 6);
}

bool ReadPng(const Bytes& input)
{
    if (AsksForTheStop(input))
        return false;
    WriteInput(input);
    // Each input is decoded into both a 16-bit and a 32-bit surface format.
    for (f_surface_format format : {f_surface_format_16_rgb, f_surface_format_32_rgb}) {
        f_image_png image(nullptr, format);
        image.Check(gFile.c_str());
        if (image.Read(gFile.c_str()) == f_resource_ok) {
            // A copy is made and its alpha read, so copying runs on every successfully decoded
            // image.
            f_image copy(image);
            (void)copy.GetAlpha();
        }
    }
    return true;
}

f_display* gDisplay = nullptr;

bool ReadFont(const Bytes& input)
{
    WriteInput(input);
    f_font font(gDisplay);
    if (font.Read(gFile.c_str()) != f_resource_ok)
        return true;
    // Every eighth code of 1 to 255: each glyph load may read as much of the
    // file as a (mutated) glyph claims, so all 255 at several sizes would
    // make a slow input out of a bounded one.
    char all[33];
    // Codes 1, 9, 17 up to 249, then the terminating zero.
    for (int i = 0; i < 32; i++)
        all[i] = static_cast<char>(1 + i * 8);
    all[32] = '\0';
    for (int size : {52}) {
        if (font.SetHeightPix(size) != f_resource_ok)
            continue;
        int width = 0, height = 0;
        font.GetTextWidth(all, width);
        font.GetHeightPix(height);
        // Drawing starts at (-10, -5), left of and above the surface, with a map of one short per
        // surface pixel.
        f_surface surface(gDisplay, 160, 64);
        std::vector<short> map(160 * 64);
        font.DrawText(&surface, map.data(), -10, -5, 0xFFFFFF, all);
    }
    return true;
}

// Returns w · h · channels bytes, each (i · 37 + i / 7) truncated to a byte; byte 7, for example,
// is 260, which truncates to 4.
std::vector<unsigned char> Gradient(int w, int h, int channels)
{
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * channels);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = static_cast<unsigned char>(i * 37 + i / 7);
    return px;
}

// Four seeds: a 5 by 3 RGB image, a 4 by 4 RGBA image, a 9 by 9 interlaced one and a 3 by 2 one
// with a transparent colour set.
std::vector<Bytes> PngSeeds()
{
    png_writer::options interlaced, keyed;
    interlaced.interlaced = true;
    keyed.transparentRgb = 0x00FF00;
    return {png_writer::EncodeRgb(5, 3, Gradient(5, 3, 3)), png_writer::EncodeRgba(4, 4, Gradient(4, 4, 4)),
            png_writer::Encode(9, 9, Gradient(9, 9, 3), interlaced), png_writer::Encode(3, 2, Gradient(3, 2, 3), keyed)};
}

// Returns an empty string when the file cannot be opened, which the ttf target treats as fatal.
Bytes ReadFile(const char* path)
{
    Bytes out;
    if (FILE* f = std::fopen(path, "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

// The model is read and every array of the scene walked.
bool Read3ds(const Bytes& input)
{
    WriteInput(input);
    f_scene_3ds scene;
    if (scene.Read(gFile.c_str()) != f_resource_ok)
        return true;
    // Every value read is added in, so each getter's result is used.
    float sum = 0;
    for (uint32_t i = 0; i < scene.GetMeshCount(); i++) {
        f_scene_mesh* mesh = scene.GetMesh(i);
        for (uint32_t v = 0; v < mesh->GetVertexCount(); v++)
            sum += mesh->GetVertex(v)->x + mesh->GetNormal(v)->y + mesh->GetTangent(v)->z + mesh->GetBinormal(v)->x +
                   mesh->GetUV(v)->u;
        for (uint32_t t = 0; t < mesh->GetTriangleCount(); t++) {
            const f_scene_triangle2 whole = mesh->GetTriangle2(t);
            sum += whole.vertex[2].x + static_cast<float>(mesh->GetTriangleMaterial(t));
        }
        for (uint32_t m = 0; m < mesh->GetMaterialCount(); m++)
            sum += static_cast<float>(mesh->GetMaterial(m));
    }
    for (uint32_t i = 0; i < scene.GetMaterialCount(); i++)
        sum += static_cast<float>(std::strlen(scene.GetMaterial(i)->GetTextureMap1().fileName));
    for (uint32_t i = 0; i < scene.GetLightCount(); i++)
        sum += scene.GetLight(i)->GetAttenuationend();
    for (uint32_t i = 0; i < scene.GetCameraCount(); i++)
        sum += scene.GetCamera(i)->GetFOV();
    // True for any sum, NaN included, so the outcome never depends on the values read.
    return sum == sum || sum != sum;
}

// One seed: two materials, the first with a texture, a cube whose first six faces use Red and last
// six Blue, a spot light and a camera.
std::vector<Bytes> ModelSeeds()
{
    model3ds_writer::model m;
    model3ds_writer::material red, blue;
    red.name = "Red";
    red.texture = "hair.png";
    blue.name = "Blue";
    m.materials = {red, blue};
    model3ds_writer::mesh cube = CubeMesh("cube", true);
    cube.groups = {{"Red", {0, 1, 2, 3, 4, 5}}, {"Blue", {6, 7, 8, 9, 10, 11}}};
    m.meshes = {cube};
    model3ds_writer::light light;
    light.name = "sun";
    light.spot = true;
    light.attenuationStart = 1;
    m.lights = {light};
    model3ds_writer::camera camera;
    camera.name = "eye";
    m.cameras = {camera};
    return {model3ds_writer::Build(m)};
}

} // namespace

int main(int argc, char** argv)
{
    // With no target named, the usage goes to stderr and the exit code is 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine_fuzz tar|png|ttf|3ds [seed] [inputs] [seconds]\n");
        return 2;
    }
    const std::string target = argv[1];
    const char* tmpdir = std::getenv("TMPDIR");
    // The input file lives in a folder of its own, made by mkdtemp under TMPDIR, or /tmp when that
    // is unset or empty.
    std::string folderText = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/engine-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so folderText ends up holding the folder's real name.
    char* folder = folderText.data();
    if (!mkdtemp(folder))
        return 1;
    gFile = std::string(folder) + "/input";

    testkit::MutationRun run;
    run.name = "engine.fuzz." + target;
    run.regressFolder = std::string(ENGINE_FUZZ_REGRESS) + "/" + target;
    run.maxSeconds = 60;
    run.maxInputs = 20000;
    if (target == "tar") {
        // The first archive holds a real PNG seed, a directory entry of type '5', an empty member
        // and a 700-byte member longer than one 512-byte tar block; the second holds a member
        // named font.ttf that is not a font.
        const Bytes png = PngSeeds()[0];
        run.seeds = {tar_writer::Build({{"a", "x"}, {"folder", "", '5'}, {"b.png", png}, {"c", std::string(700, 'c')}}),
                     tar_writer::Build({{"font.ttf", "not really"}, {"A", ""}})};
        // Byte strings the mutator can splice in: a zero-filled 512-byte block, filler for number
        // fields, the ustar magic and a whole header.
        run.tokens = {std::string(512, '\0'), "0000000", "77777777777", "       ", std::string("\0", 1), "5", "0",
                      "ustar", tar_writer::Header({"a", std::string(3, 'z')})};
        run.target = ReadArchive;
    } else if (target == "png") {
        run.seeds = PngSeeds();
        run.tokens = {"IHDR", "IDAT", "IEND", "tRNS", "PLTE", "zTXt", "iCCP", std::string("\0\0\0\0", 4),
                      "\xFF\xFF\xFF\xFF", std::string("\x00\x00\x20\x00", 4)};
        run.target = ReadPng;
    } else if (target == "ttf") {
        // The dummy driver lets SDL_Init succeed with no screen; the 0 leaves any setting already
        // in the environment as it is.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_Init(SDL_INIT_VIDEO) < 0)
            return 1;
        // Made once, before any input, since ReadFont draws through this display.
        gDisplay = new f_display("fuzz", 64, 64);
        run.seeds = {ReadFile(DEJAVU_SANS)};
        if (run.seeds[0].empty())
            return 1;
        run.maxSize = 1024 * 1024;
        run.tokens = {"glyf", "loca", "cmap", "head", "hhea", "maxp", std::string("\0\0\0\0", 4), "\xFF\xFF",
                      std::string("\x00\x01\x00\x00", 4)};
        run.target = ReadFont;
    } else if (target == "3ds") {
        run.seeds = ModelSeeds();
        // Chunk ids written with the writer's U16, plus short byte runs to splice into lengths and
        // counts.
        run.tokens = {model3ds_writer::U16(0x4D4D), model3ds_writer::U16(0x3D3D), model3ds_writer::U16(0xAFFF),
                      model3ds_writer::U16(0x4000), model3ds_writer::U16(0x4100), model3ds_writer::U16(0x4120),
                      model3ds_writer::U16(0x4130), model3ds_writer::U16(0xA220), std::string("\0\0\0\0", 4),
                      "\xFF\xFF\xFF\xFF", std::string("\x05\0\0\0", 4)};
        run.target = Read3ds;
    } else {
        std::fprintf(stderr, "engine_fuzz: unknown target %s\n", target.c_str());
        return 2;
    }
    // Everything after the target, such as seed, inputs and seconds, is handed on to runMutation.
    const int result = testkit::runMutation(run, argc - 2, argv + 2);
    unlink(gFile.c_str());
    rmdir(folder);
    return result;
}
