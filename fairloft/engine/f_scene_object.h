#pragma once

#include <string>

#include "f_object_listable.h"

// A named element of a scene. Elements live by value in their scene's
// arrays and are copied when those grow, so a copy carries the name and
// starts with null list links.
class f_scene_object : public f_object_listable
{
public:
    f_scene_object() = default;
    f_scene_object(const f_scene_object& other) : f_object_listable(), name(other.name) {}
    f_scene_object& operator=(const f_scene_object& other)
    {
        name = other.name;
        return *this;
    }

    virtual const std::string& GetName() const { return name; }
    virtual void SetName(const std::string& n) { name = n; }
    // Exact comparison: same length, same bytes, case matters.
    bool IsObject(const std::string& n) const { return name == n; }

private:
    std::string name;
};
