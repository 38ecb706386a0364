// The 3D models: the boy and the girl in four builds, the ball and the
// aiming arrow, built from ellipsoids.
#include <cmath>
#include <vector>

#include "assets_gen.h"
#include "model3ds_writer.h"

namespace {

using w = model3ds_writer;

// Rest orientation about z, in degrees, of each model kind: the direction
// the character faces and the arrow points. The hole's renderer turns the
// scenes from there.
constexpr double kCharacterFacing = 0;
constexpr double kArrowPointing = 270;

struct uv_box
{
    float u0, v0, u1, v1;
};

// An ellipsoid (latitudes phi0..phi1 of −90..90 degrees), counter-clockwise
// seen from outside, its texture wrapped around it into box (v from the
// bottom row); the texture's u = 0.75 faces the given direction.
w::mesh Ellipsoid(const std::string& name, w::xyz centre, w::xyz radius, int segments, int rings, double phi0,
                  double phi1, uv_box box, double facing)
{
    w::mesh m;
    m.name = name;
    const double turn = (facing - 270) * M_PI / 180; // u 0.75 is longitude 270 before the turn
    for (int j = 0; j <= rings; j++) {
        const double phi = (phi0 + (phi1 - phi0) * j / rings) * M_PI / 180;
        for (int i = 0; i <= segments; i++) {
            const double theta = 2 * M_PI * i / segments + turn;
            m.vertices.push_back({static_cast<float>(centre[0] + radius[0] * std::cos(phi) * std::cos(theta)),
                                  static_cast<float>(centre[1] + radius[1] * std::cos(phi) * std::sin(theta)),
                                  static_cast<float>(centre[2] + radius[2] * std::sin(phi))});
            m.uvs.push_back({box.u0 + (box.u1 - box.u0) * static_cast<float>(i) / segments,
                             box.v0 + (box.v1 - box.v0) * static_cast<float>(j) / rings});
        }
    }
    const int row = segments + 1;
    for (int j = 0; j < rings; j++)
        for (int i = 0; i < segments; i++) {
            const auto a = static_cast<uint16_t>(j * row + i), b = static_cast<uint16_t>(a + 1),
                       c = static_cast<uint16_t>(a + row + 1), d = static_cast<uint16_t>(a + row);
            if (j > 0 || phi0 > -89.9)
                m.faces.push_back({a, b, c});
            if (j < rings - 1 || phi1 < 89.9)
                m.faces.push_back({a, c, d});
        }
    return m;
}

void Finish(w::mesh& m, const std::string& material)
{
    std::vector<uint16_t> all;
    for (size_t f = 0; f < m.faces.size(); f++)
        all.push_back(static_cast<uint16_t>(f));
    m.groups = {{material, all}};
    m.smoothing.assign(m.faces.size(), 1);
}

w::material Textured(const std::string& name, const std::string& file)
{
    w::material mat;
    mat.name = name;
    mat.diffuse = {1, 1, 1};
    mat.texture = file;
    return mat;
}

// A character of build 1 to 4 (slim, average, sturdy, tall), about 450
// units tall, standing on z = 0.
w::model Character(bool girl, int build)
{
    const float wide = 1.0f + 0.12f * static_cast<float>(build == 3 ? 2 : build == 4 ? 0 : build - 1);
    const float tall = build == 4 ? 1.08f : 1.0f;
    const double f = kCharacterFacing * M_PI / 180;
    const float fx = static_cast<float>(std::cos(f)), fy = static_cast<float>(std::sin(f));
    // Sideways unit vector (the character's left).
    const float sx = -fy, sy = fx;
    const uv_box plainSkin{0.05f, 0.05f, 0.2f, 0.2f};

    w::model m;
    const std::string outfit = girl ? "nini.png" : "perso.png";
    m.materials = {Textured("hair", "hair.png"), Textured("skin", "skin.png"), Textured("outfit", outfit),
                   Textured("shoes", "shoes.png")};
    auto add = [&](w::mesh mesh, const std::string& material) {
        Finish(mesh, material);
        m.meshes.push_back(std::move(mesh));
    };
    const float legTop = 190 * tall, hip = 205 * tall, shoulder = 330 * tall, headZ = 385 * tall;
    // Shoes and legs.
    for (int side : {-1, 1}) {
        const float ox = sx * 24 * wide * static_cast<float>(side), oy = sy * 24 * wide * static_cast<float>(side);
        add(Ellipsoid(side < 0 ? "shoe_r" : "shoe_l", {ox + fx * 10, oy + fy * 10, 10}, {30, 16, 12}, 12, 6, -90, 90,
                      {0, 0, 1, 1}, kCharacterFacing),
            "shoes");
        add(Ellipsoid(side < 0 ? "leg_r" : "leg_l", {ox, oy, legTop / 2 + 12}, {17 * wide, 17 * wide, legTop / 2},
                      10, 8, -90, 90, girl ? plainSkin : uv_box{0, 0, 1, 0.3f}, kCharacterFacing),
            girl ? "skin" : "outfit");
    }
    // Body: a skirt flares for the girl.
    add(Ellipsoid("body", {0, 0, (hip + shoulder) / 2}, {52 * wide, 36 * wide, (shoulder - hip) / 2 + 30}, 16, 12, -90,
                  90, {0, 0, 1, 1}, kCharacterFacing),
        "outfit");
    if (girl)
        add(Ellipsoid("skirt", {0, 0, hip - 10}, {66 * wide, 56 * wide, 55}, 16, 6, -40, 60, {0, 0, 1, 0.5f},
                      kCharacterFacing),
            "outfit");
    // Arms hang beside the body, hands at the end.
    for (int side : {-1, 1}) {
        const float d = (58 * wide + 14) * static_cast<float>(side);
        add(Ellipsoid(side < 0 ? "arm_r" : "arm_l", {sx * d, sy * d, shoulder - 55}, {15, 15, 70}, 10, 8, -90, 90,
                      {0, 0.5f, 1, 1}, kCharacterFacing),
            "outfit");
        add(Ellipsoid(side < 0 ? "hand_r" : "hand_l", {sx * d, sy * d, shoulder - 130}, {13, 13, 16}, 8, 6, -90, 90,
                      plainSkin, kCharacterFacing),
            "skin");
    }
    add(Ellipsoid("neck", {0, 0, shoulder + 8}, {16, 16, 20}, 8, 4, -90, 90, plainSkin, kCharacterFacing), "skin");
    add(Ellipsoid("head", {0, 0, headZ}, {46, 44, 54}, 18, 14, -90, 90, {0, 0, 1, 1}, kCharacterFacing), "skin");
    // Hair: a cap over the back and top of the head; the girl's falls to
    // the shoulders behind.
    add(Ellipsoid("hair", {-fx * 4, -fy * 4, headZ + 6}, {50, 48, 56}, 18, 8, 28, 90, {0, 0, 1, 1}, kCharacterFacing),
        "hair");
    if (girl)
        add(Ellipsoid("hair_back", {-fx * 30, -fy * 30, headZ - 40}, {26, 46, 70}, 14, 8, -90, 90, {0, 0, 1, 1},
                      kCharacterFacing),
            "hair");
    return m;
}

w::model Ball()
{
    w::model m;
    w::material mat;
    mat.name = "ball";
    mat.diffuse = {1, 1, 1};
    mat.ambient = {0.9f, 0.9f, 0.9f};
    m.materials = {mat};
    w::mesh s = Ellipsoid("ball", {0, 0, 24}, {24, 24, 24}, 16, 12, -90, 90, {0, 0, 1, 1}, 0);
    Finish(s, "ball");
    m.meshes = {s};
    return m;
}

// A flat arrow 120 units long lying just above z = 0, drawn from both sides.
w::model Arrow()
{
    w::model m;
    w::material mat;
    mat.name = "arrow";
    mat.diffuse = {1, 0.85f, 0.1f};
    m.materials = {mat};
    w::mesh a;
    a.name = "arrow";
    const double d = kArrowPointing * M_PI / 180;
    const float ax = static_cast<float>(std::cos(d)), ay = static_cast<float>(std::sin(d));
    const float px = -ay, py = ax;
    // Outline along the arrow: (along, across).
    const float outline[7][2] = {{0, -7}, {80, -7}, {80, -20}, {120, 0}, {80, 20}, {80, 7}, {0, 7}};
    for (float z : {2.0f, 0.0f})
        for (const auto& p : outline)
            a.vertices.push_back({ax * p[0] + px * p[1], ay * p[0] + py * p[1], z});
    a.uvs.assign(a.vertices.size(), {0, 0});
    // Top (seen from +z) and bottom, each the shaft and the head.
    const uint16_t top[3][3] = {{0, 1, 5}, {0, 5, 6}, {2, 3, 4}};
    for (const auto& t : top) {
        // The outline runs clockwise seen from +z when the across axis is
        // the left of the arrow; order the triangle counter-clockwise.
        const auto& p0 = a.vertices[t[0]];
        const auto& p1 = a.vertices[t[1]];
        const auto& p2 = a.vertices[t[2]];
        const float cross = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]);
        if (cross > 0) {
            a.faces.push_back({t[0], t[1], t[2]});
            a.faces.push_back({static_cast<uint16_t>(t[0] + 7), static_cast<uint16_t>(t[2] + 7),
                               static_cast<uint16_t>(t[1] + 7)});
        } else {
            a.faces.push_back({t[0], t[2], t[1]});
            a.faces.push_back({static_cast<uint16_t>(t[0] + 7), static_cast<uint16_t>(t[1] + 7),
                               static_cast<uint16_t>(t[2] + 7)});
        }
    }
    Finish(a, "arrow");
    m.meshes = {a};
    return m;
}

} // namespace

void GenerateModels(gen_files& files)
{
    for (int build = 1; build <= 4; build++) {
        files["boy-" + std::to_string(build) + ".3ds"] = w::Build(Character(false, build));
        files["girl-" + std::to_string(build) + ".3ds"] = w::Build(Character(true, build));
    }
    files["ball.3ds"] = w::Build(Ball());
    files["arrow.3ds"] = w::Build(Arrow());
}
