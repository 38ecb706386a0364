#pragma once

#include "f_list.h"

// A running animation: a callback called on every tick with the number of
// whole 20 ms periods since it started, until it returns false. An animation
// is identified by its (callback, data) pair; at most one runs per pair.
class f_anim : public f_object_listable
{
public:
    typedef bool (*callback_t)(void* data, int steps);

    static void StartAnim(callback_t callback, void* data);
    static void StopAnim(callback_t callback, void* data);
    // One pass over every animation with the milliseconds since the timer
    // was armed; re-arms the timer while any animation remains.
    static void ExecAnimStep(unsigned int ms);

    static bool IsRunning(callback_t callback, void* data);
    static unsigned int GetCount() { return _lAnims.GetCount(); }

private:
    f_anim(callback_t callback, void* data);
    ~f_anim() override;

    bool Step(unsigned int ms);
    static f_anim* Find(callback_t callback, void* data);
    static void Delete(f_anim* anim);

    callback_t callback;
    void* data;
    int total = 0;

    static f_list<f_anim> _lAnims;
    // The pass in progress: lets a callback stop or restart any animation,
    // itself included, without the pass touching a deleted one.
    static f_anim* _lpRunning;
    static f_anim* _lpNextInPass;
};
