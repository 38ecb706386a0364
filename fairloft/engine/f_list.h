#pragma once

#include <cstdint>

#include "f_debug.h"
#include "f_object_listable.h"

// Intrusive circular doubly linked list. The list object is its own sentinel:
// its `next` is the head link and its `prev` the tail link. It never owns its
// elements.
template <class T>
class f_list : public f_object_listable
{
public:
    f_list()
    {
        next = this;
        prev = this;
    }

    // Unlinks every element (they survive), then clears its own links so the
    // base destructor's check passes.
    ~f_list() override
    {
        while (next != this)
            Remove(static_cast<T*>(next));
        F_ASSERT(count == 0);
        next = nullptr;
        prev = nullptr;
    }

    void AddToTail(T* e)
    {
        f_object_listable* n = e;
        F_ASSERT(n->next == nullptr && n->prev == nullptr);
        n->next = this;
        n->prev = prev;
        prev->next = n;
        prev = n;
        CheckSentinel();
        count++;
    }

    void AddBefore(T* anchor, T* e)
    {
        f_object_listable* a = anchor;
        f_object_listable* n = e;
        F_ASSERT(a->next != nullptr && a->prev != nullptr);
        F_ASSERT(n->next == nullptr && n->prev == nullptr);
        n->next = a;
        n->prev = a->prev;
        a->prev->next = n;
        a->prev = n;
        CheckSentinel();
        count++;
    }

    // Does not check that e belongs to this list.
    void Remove(T* e)
    {
        f_object_listable* n = e;
        F_ASSERT(n->next != nullptr && n->prev != nullptr);
        F_ASSERT(n->next->prev == n && n->prev->next == n);
        n->prev->next = n->next;
        n->next->prev = n->prev;
        n->next = nullptr;
        n->prev = nullptr;
        CheckSentinel();
        count--;
    }

    // Advances cur to the following element; false (cur unchanged) at the end.
    // Iteration starts from GetHead() (forwards) or GetTail() (backwards).
    bool GetNext(T*& cur) const
    {
        f_object_listable* c = cur;
        f_object_listable* n = c->next;
        if (n == this)
            return false;
        F_ASSERT(n != c && n->prev == c);
        cur = static_cast<T*>(n);
        return true;
    }

    bool GetPred(T*& cur) const
    {
        f_object_listable* c = cur;
        f_object_listable* p = c->prev;
        if (p == this)
            return false;
        F_ASSERT(p != c && p->next == c);
        cur = static_cast<T*>(p);
        return true;
    }

    T* GetHead() const { return next == this ? nullptr : static_cast<T*>(next); }
    T* GetTail() const { return prev == this ? nullptr : static_cast<T*>(prev); }
    uint32_t GetCount() const { return count; }
    bool IsEmpty() const { return count == 0; }

private:
    void CheckSentinel() const
    {
        F_ASSERT(next->prev == this);
        F_ASSERT(prev->next == this);
    }

    uint32_t count = 0;
};
