/*
 * Shows an image by keeping a private copy of it and attaching that copy's surface as the window's
 * own.
 */
#include "f_window_image.h"

#include "f_image.h"

f_window_image::f_window_image(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor)
    : f_window(parent, x, y, w, h, mode, factor)
{
}

f_window_image::~f_window_image()
{
    DetachSurface();
    delete image;
}

void f_window_image::SetImage(f_image* source)
{
    F_ASSERT(source != nullptr);
    // The surface is detached before the copy that owns it is deleted.
    DetachSurface();
    delete image;
    image = new f_image(*source);
    AttachExistingSurface(image->GetSurface());
    Update(active.x, active.y, active.w, active.h);
}
