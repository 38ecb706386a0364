#pragma once

// Root of every engine and game class with virtual operations. Objects are
// owned through plain pointers and deleted through this virtual destructor.
class f_object
{
public:
    f_object() = default;
    virtual ~f_object() = default;

    f_object(const f_object&) = delete;
    f_object& operator=(const f_object&) = delete;
};
