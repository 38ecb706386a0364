/*
 * The what() text is the name, a colon and a space, then the reason.
 */
#include "SqlException.h"

SqlException::SqlException(const QString &name, const QString &reason)
    : std::runtime_error((name + QStringLiteral(": ") + reason).toStdString()), mName(name), mReason(reason)
{
}
