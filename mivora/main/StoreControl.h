#pragma once

#include <QString>

#include <functional>

class QObject;

// Opening and closing the reader's store around the components' lifetime.
class StoreControl {
public:
    virtual ~StoreControl() = default;

    // Starts what the open reads ahead, on threads of its own, so that the
    // caller can go on meanwhile; open() waits for it. Optional.
    virtual void prepare() {}
    // Opens the store; false (the reason in *error) when it cannot be opened.
    virtual bool open(QString *error = nullptr) = 0;
    // What the user must be told of the last open although it succeeded
    // (a damaged store set aside); empty when nothing.
    virtual QString openNotice() const { return {}; }

    // What the whole check of the open store came to, when the user must be
    // told: the message, and whether the store now starts anew (a damaged
    // one set aside), so that its feeds are loaded again.
    using CheckOutcome = std::function<void(const QString &message, bool startedAnew)>;
    // Checks the open store whole, on a thread of its own, once: the caller
    // goes on meanwhile, and the store is used meanwhile. Damage found sets
    // the store aside at once and starts a new one. outcome is called on
    // context's thread, and not at all when the store is sound (or context
    // is gone). Optional.
    virtual void checkWhole(QObject *context, CheckOutcome outcome)
    {
        (void)context;
        (void)outcome;
    }

    // Closes the store; nothing when it is not open. A check still running
    // is stopped first.
    virtual void close() = 0;

    // The reader's database.
    static StoreControl *createDefault();
};
