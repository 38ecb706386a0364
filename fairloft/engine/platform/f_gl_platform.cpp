/*
 * Issues the fixed-function OpenGL calls for the 3D sprite on the current context. Setup fixes the
 * projection, the light and the enabled state once. Each frame then clears, sets the camera and
 * clip planes, places the model, points the client arrays at a mesh and draws indexed triangles.
 * Textures are uploaded with mipmaps. A warm-up draws one such frame up front, and the flat-quad
 * helper draws with its own state and then restores it.
 */
#include "f_gl_platform.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

namespace {

// Raised only by F_GLDrawTriangles; the warm-up draws with glDrawElements directly and is not
// counted.
uint64_t gDrawCount = 0;

} // namespace

void F_GLSpriteSetup(int width, int height)
{
    glClearColor(1, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width, height);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Vertical field of 45 degrees, aspect 1 whatever the viewport's shape, near plane 10 and far
    // plane 2000.
    gluPerspective(45, 1, 10, 2000);

    // Given while the model-view matrix is the identity: the light stays at
    // that point of eye space for every frame.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 0.1f};
    const GLfloat diffuse[] = {1, 1, 1, 0};
    // A w of 1 makes this a positional light rather than a direction.
    const GLfloat position[] = {100, 0, -10, 1};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);

    const GLfloat materialAmbient[] = {0.2f, 0.2f, 0.2f, 0};
    const GLfloat materialDiffuse[] = {1, 1, 1, 0};
    glMaterialfv(GL_FRONT, GL_AMBIENT, materialAmbient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, materialDiffuse);

    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);

    // All four arrays stay enabled, so F_GLSpriteArrays must point every one of them at valid data
    // before a draw.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void F_GLClear()
{
    glClearColor(1, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void F_GLSpriteCamera(float eyeX, float eyeY, float eyeZ, unsigned int clipMode)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eyeX, eyeY, eyeZ, 0, 0, 0, 0, 0, 1);
    struct plane
    {
        unsigned int bit;
        GLenum name;
        GLdouble equation[4];
    };
    const plane planes[] = {{4, GL_CLIP_PLANE0, {0, 0, 1, -15}},
                            {1, GL_CLIP_PLANE1, {1, 0, 0, 10}},
                            {2, GL_CLIP_PLANE2, {0, 1, 0, 10}}};
    // Planes whose bit is clear are disabled, so none stays on from an earlier call; mode 7 turns
    // all three on, and mode 0 turns none on.
    for (const plane& p : planes) {
        if (clipMode & p.bit) {
            // The equation is taken through the model-view matrix set just above, so the planes
            // sit in the coordinates that gluLookAt looks from.
            glClipPlane(p.name, p.equation);
            glEnable(p.name);
        } else {
            glDisable(p.name);
        }
    }
}

void F_GLSpritePlace(const float rotation[3], const float offset[3])
{
    // These act on the current matrix after the camera, so a vertex is translated by the offset
    // first, then rotated about z, y and x in that order.
    glRotatef(rotation[0], 1, 0, 0);
    glRotatef(rotation[1], 0, 1, 0);
    glRotatef(rotation[2], 0, 0, 1);
    glTranslatef(offset[0], offset[1], offset[2]);
}

void F_GLEnableTexturing()
{
    glEnable(GL_TEXTURE_2D);
}

void F_GLSpriteArrays(const float* vertices, const float* normals, const float* binormals, const float* uvs)
{
    // Four components per vertex, so the mesh's w is passed along; the binormals go through the
    // colour array.
    glVertexPointer(4, GL_FLOAT, 0, vertices);
    glNormalPointer(GL_FLOAT, 0, normals);
    glColorPointer(3, GL_FLOAT, 0, binormals);
    glTexCoordPointer(2, GL_FLOAT, 0, uvs);
}

void F_GLDrawTriangles(uint32_t texture, const uint16_t* indexes, uint32_t count)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // count is in triangles, so 10 triangles read 30 indexes.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 3), GL_UNSIGNED_SHORT, indexes);
    gDrawCount++;
}

void F_GLUploadTexture(uint32_t texture, int width, int height, const unsigned char* rgb)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A mipmap minifying filter leaves the texture unusable unless all levels exist, which the
    // mipmap build below supplies.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Alignment 1 lets rows whose byte count is not a multiple of 4 be read packed; for example, a
    // 2-pixel row is 6 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // Builds every level from the same pixels, level 0 included.
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

void F_GLFinish()
{
    glFinish();
}

void F_GLSpriteWarmUp()
{
    // One triangle in front of the camera, as a model's mesh gives it.
    const GLfloat vertices[] = {0, 0, 0, 1, 50, 0, 0, 1, 0, 50, 50, 1};
    const GLfloat normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const GLfloat binormals[] = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    const GLfloat uvs[] = {0, 0, 1, 0, 0, 1};
    const GLushort indexes[] = {0, 1, 2};
    // Four RGB texels, making a 2 by 2 texture of 12 bytes.
    const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    F_GLUploadTexture(texture, 2, 2, rgb);
    // The clip planes the player's sprite uses, then none, as most frames.
    for (unsigned int clipMode : {7u, 0u}) {
        F_GLClear();
        F_GLSpriteCamera(-606, 606, 857, clipMode);
        F_GLEnableTexturing();
        F_GLSpriteArrays(vertices, normals, binormals, uvs);
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, indexes);
        // Waiting here makes the driver finish this work now rather than during the first real
        // frame.
        glFinish();
    }
    glDeleteTextures(1, &texture);
}

uint64_t F_GLGetDrawCount()
{
    return gDrawCount;
}

bool F_GLIsTexture(uint32_t texture)
{
    return glIsTexture(texture) == GL_TRUE;
}

void F_GLClearColour(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void F_GLDrawFlatQuad(float x0, float y0, float x1, float y1, float r, float g, float b)
{
    // Saves the enable flags and the current colour, which the draw below changes.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // With both matrices set to the identity, the corners are given directly in normalised device
    // coordinates, from -1 to 1.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // The mode ends as model-view, which F_GLSpritePlace relies on, since it does not set the mode
    // itself.
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
