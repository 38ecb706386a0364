#pragma once

#include "f_object.h"

// A node of one intrusive list. The links are null while the node is in no
// list; a node can be in at most one list at a time.
class f_object_listable : public f_object
{
public:
    f_object_listable() = default;
    // Destroying a node that is still linked is a fatal assertion: owners
    // unlink their elements before deleting them.
    ~f_object_listable() override;

    f_object_listable* next = nullptr;
    f_object_listable* prev = nullptr;
};
