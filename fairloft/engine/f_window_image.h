#pragma once

#include "f_window.h"

class f_image;

// A window showing an image: its own copy, sharing the decoded pixels.
class f_window_image : public f_window
{
public:
    f_window_image(f_window* parent, int x, int y, int w, int h, f_window_blend mode, int factor);
    ~f_window_image() override;

    // Replaces the copy shown; the window keeps its size.
    void SetImage(f_image* image);

private:
    f_image* image = nullptr;
};
