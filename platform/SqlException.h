#pragma once

#include <QString>

#include <stdexcept>

// Raised when a statement cannot be run at all (it does not compile, or its
// values do not match its parameters). Failures while a statement runs are
// results, not exceptions.
class SqlException : public std::runtime_error {
public:
    SqlException(const QString &name, const QString &reason);

    const QString &name() const { return mName; }
    const QString &reason() const { return mReason; }

private:
    QString mName;
    QString mReason;
};
