/*
 * Keeps every running animation in a static list. StartAnim replaces any animation with the same
 * (callback, data) pair, and arms a 20 ms display timer only when the list was empty.
 * ExecAnimStep, driven by that timer, steps each animation in list order, deletes those that
 * return false, and re-arms the timer while any remain. _lpRunning and _lpNextInPass let a
 * callback stop animations during a pass.
 */
#include "f_anim.h"

#include "f_display.h"

f_list<f_anim> f_anim::_lAnims;
f_anim* f_anim::_lpRunning = nullptr;
f_anim* f_anim::_lpNextInPass = nullptr;

f_anim::f_anim(callback_t cb, void* d) : callback(cb), data(d)
{
    _lAnims.AddToTail(this);
}

f_anim::~f_anim()
{
    _lAnims.Remove(this);
}

f_anim* f_anim::Find(callback_t cb, void* d)
{
    for (f_anim* a = _lAnims.GetHead(); a; a = _lAnims.GetNext(a) ? a : nullptr)
        if (a->callback == cb && a->data == d)
            return a;
    return nullptr;
}

void f_anim::Delete(f_anim* anim)
{
    // Clearing this tells ExecAnimStep the current animation is already gone, so it does not
    // delete it a second time.
    if (anim == _lpRunning)
        _lpRunning = nullptr;
    // The animation the pass would visit next is being freed, so _lpNextInPass must not be left
    // pointing at it.
    if (anim == _lpNextInPass && !_lAnims.GetNext(_lpNextInPass))
        _lpNextInPass = nullptr;
    delete anim;
}

bool f_anim::IsRunning(callback_t cb, void* d)
{
    return Find(cb, d) != nullptr;
}

void f_anim::StartAnim(callback_t cb, void* d)
{
    if (f_anim* old = Find(cb, d))
        Delete(old);
    // The timer is armed only for the first animation; while others exist, each pass re-arms it
    // itself.
    bool wasEmpty = _lAnims.IsEmpty();
    new f_anim(cb, d);
    if (wasEmpty)
        f_display::ArmTimer(20);
}

void f_anim::StopAnim(callback_t cb, void* d)
{
    if (f_anim* a = Find(cb, d))
        Delete(a);
}

bool f_anim::Step(unsigned int ms)
{
    // Time is accumulated, so ticks of 25 ms and 25 ms give total 50 and step 2. Restarting
    // creates a new animation, with total back at 0.
    total += static_cast<int>(ms);
    return callback(data, total / 20);
}

void f_anim::ExecAnimStep(unsigned int ms)
{
    f_anim* cur = _lAnims.GetHead();
    while (cur) {
        // The next animation is chosen before the callback runs, so the callback may delete the
        // current one safely.
        _lpNextInPass = cur;
        if (!_lAnims.GetNext(_lpNextInPass))
            _lpNextInPass = nullptr;
        _lpRunning = cur;
        bool goOn = cur->Step(ms);
        // _lpRunning is null if the callback already stopped itself.
        if (!goOn && _lpRunning)
            Delete(_lpRunning);
        _lpRunning = nullptr;
        cur = _lpNextInPass;
    }
    _lpNextInPass = nullptr;
    if (!_lAnims.IsEmpty())
        f_display::ArmTimer(20);
}
