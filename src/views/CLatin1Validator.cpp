/*
 * Refuses a text at its first character outside the range, never answering Intermediate.
 */
#include "views/CLatin1Validator.h"

CLatin1Validator::CLatin1Validator(QObject* parent) : QValidator(parent) {}

QValidator::State CLatin1Validator::validate(QString& input, int&) const
{
    for (QChar c : input)
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return Invalid;
    return Acceptable;
}
