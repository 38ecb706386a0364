#pragma once

#include <cstdint>

// The GL work of the 3D sprite, kept here so that no GL header is seen
// outside the platform layer. Every function works on the current context.

// The sprite's fixed state: clear colour, viewport, projection, light 1,
// front material, shading, culling, depth test and the client arrays.
void F_GLSpriteSetup(int width, int height);
// Clears colour and depth.
void F_GLClear();
// Model-view = the camera at eye looking at the origin with z up; then the
// three clip planes by the bits of mode (4: z ≥ 15, 1: x ≥ −10, 2: y ≥ −10).
void F_GLSpriteCamera(float eyeX, float eyeY, float eyeZ, unsigned int clipMode);
// Rotates by x, y, z degrees about the axes in that order, then translates
// by the offset.
void F_GLSpritePlace(const float rotation[3], const float offset[3]);
void F_GLEnableTexturing();
// Points the arrays at a mesh's vertices (4 floats), normals and binormals
// (3 floats) and texture coordinates (2 floats).
void F_GLSpriteArrays(const float* vertices, const float* normals, const float* binormals, const float* uvs);
// Binds the texture and draws count triangles from 16-bit index triples.
void F_GLDrawTriangles(uint32_t texture, const uint16_t* indexes, uint32_t count);
// Uploads tightly packed RGB rows (row 0 first) as texture name, level 0
// and its mipmaps, repeating and linearly filtered, modulating the light.
void F_GLUploadTexture(uint32_t texture, int width, int height, const unsigned char* rgb);
// Waits for the drawing to end.
void F_GLFinish();
// Draws what a sprite frame draws (a lit, textured, clipped mesh) once, with
// a texture of its own that it deletes again, and waits for it: the
// driver compiles its shaders for that state. Not counted as a draw call.
void F_GLSpriteWarmUp();

// For tests and benchmarks.
// Draw calls made by F_GLDrawTriangles since the program started.
uint64_t F_GLGetDrawCount();
// Whether texture is a defined texture in the current context.
bool F_GLIsTexture(uint32_t texture);
void F_GLClearColour(float r, float g, float b, float a);
// A quad over the rectangle in normalised device coordinates, one colour,
// with lighting, texturing and depth test off; the state is restored.
void F_GLDrawFlatQuad(float x0, float y0, float x1, float y1, float r, float g, float b);
