// Generates the game data: every file into a staging folder, then the data
// folder with the archive, the music, the effects and the font's licence.
//   fairloft_assets HOLE_DESIGNS FONT FONT_LICENCE STAGING DATA
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>
#include <exception>
#include <fstream>
#include <iterator>

#include "assets_gen.h"
#include "tar_writer.h"

namespace {

// Picks the files that stay outside the archive by their ending: "title.xm" and "sndclick.wav" are
// loose, "ball.3ds" is not.
bool Loose(const std::string& name)
{
    auto ends = [&](const char* s) {
        const std::string e(s);
        // The size check comes first, so compare is never given a start beyond the name; for
        // "a.xm" the compare starts at offset 1.
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    return ends(".xm") || ends(".wav") || ends("-LICENSE.txt");
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state covers both a failed open and a short write.
    return static_cast<bool>(out);
}

bool MakeFolder(const std::string& path)
{
    // Any existing entry of that name counts as success, so a second run into the same folders
    // goes on.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means the argument count was wrong; every later failure returns 1.
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s HOLE_DESIGNS FONT FONT_LICENCE STAGING DATA\n", argv[0]);
        return 2;
    }
    const std::string holes = argv[1], font = argv[2], licence = argv[3], staging = argv[4], data = argv[5];
    gen_files files;
    // The five generators report trouble by throwing, while GenerateHoles below reports it through
    // the error string instead.
    try {
        GenerateTiles(files);
        GenerateImages(files, font);
        GenerateModels(files);
        GenerateSounds(files);
        GenerateMusic(files);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fairloft_assets: %s\n", e.what());
        return 1;
    }
    std::string error;
    if (!GenerateHoles(files, holes, error)) {
        std::fprintf(stderr, "fairloft_assets: %s\n", error.c_str());
        return 1;
    }
    {
        std::ifstream in(licence, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "fairloft_assets: cannot read %s\n", licence.c_str());
            return 1;
        }
        // The fixed name ends in "-LICENSE.txt", so Loose sends the licence to the data folder as
        // a loose file rather than into the archive.
        files["SFMincedMeat-LICENSE.txt"] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    if (!MakeFolder(staging) || !MakeFolder(data)) {
        std::fprintf(stderr, "fairloft_assets: cannot create %s or %s\n", staging.c_str(), data.c_str());
        return 1;
    }
    // The set is sorted by name, so the archive's members are too.
    std::vector<tar_writer::member> members;
    // Every file is staged, then either copied loose into the data folder or queued as an archive
    // member. A failed write stops the run, leaving both folders partly filled.
    for (const auto& [name, bytes] : files) {
        if (!WriteFile(staging + "/" + name, bytes)) {
            std::fprintf(stderr, "fairloft_assets: cannot write %s/%s\n", staging.c_str(), name.c_str());
            return 1;
        }
        if (Loose(name)) {
            if (!WriteFile(data + "/" + name, bytes)) {
                std::fprintf(stderr, "fairloft_assets: cannot write %s/%s\n", data.c_str(), name.c_str());
                return 1;
            }
        } else {
            members.push_back({name, bytes, '0'});
        }
    }
    if (!tar_writer::Write(data + "/data.orb", members)) {
        std::fprintf(stderr, "fairloft_assets: cannot write %s/data.orb\n", data.c_str());
        return 1;
    }
    return 0;
}
